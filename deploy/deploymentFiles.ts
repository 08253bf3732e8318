// The hosted web build's deployment files: response-header rules and routing
// for the static web host, and the two app-link association files.
import committedSettings from '../config/deployment.json';

export interface DeploymentSettings {
  fontStylesheetOrigin: string;
  fontFileOrigin: string;
  relayOrigin: string;
  appIdentifier: string;
  appleDeveloperTeamId: string;
  androidCertificateFingerprints: string[];
}

export interface DeploymentFile {
  fileName: string;
  source: string;
}

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

const CRLF = '\r\n';
// Containers of plain values stay on one line up to this width.
const LINE_WIDTH = 100;

const BARE_ORIGIN = /^[a-z][a-z0-9+.-]*:\/\/[A-Za-z0-9.-]+(:\d+)?$/;
const TEAM_ID = /^[A-Z0-9]{10}$/;
const FINGERPRINT = /^[0-9A-F]{2}(:[0-9A-F]{2}){31}$/;
const IDENTIFIER = /^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$/;

function check(ok: boolean, setting: string, value: unknown): void {
  if (!ok) throw new Error(`deployment setting ${setting} is malformed: ${JSON.stringify(value)}`);
}

// A malformed setting would ship a broken policy or association file, so the
// build stops instead.
function checkSettings(s: DeploymentSettings): void {
  for (const key of ['fontStylesheetOrigin', 'fontFileOrigin', 'relayOrigin'] as const) {
    check(BARE_ORIGIN.test(s[key]), key, s[key]);
  }
  check(IDENTIFIER.test(s.appIdentifier), 'appIdentifier', s.appIdentifier);
  check(TEAM_ID.test(s.appleDeveloperTeamId), 'appleDeveloperTeamId', s.appleDeveloperTeamId);
  const prints = s.androidCertificateFingerprints;
  check(prints.length > 0 && prints.every((p) => FINGERPRINT.test(p)), 'androidCertificateFingerprints', prints);
}

export function hostedContentPolicy(s: DeploymentSettings): string {
  const directives: [string, string[]][] = [
    ['default-src', ["'self'"]],
    ['script-src', ["'self'"]],
    ['style-src', ["'self'", "'unsafe-inline'", s.fontStylesheetOrigin]],
    ['img-src', ["'self'", 'https:', 'data:']],
    ['font-src', ["'self'", 'data:', s.fontFileOrigin]],
    ['connect-src', ["'self'", s.relayOrigin]],
    ['frame-ancestors', ["'none'"]],
    ['base-uri', ["'self'"]],
    ['form-action', ["'self'"]],
    ['object-src', ["'none'"]],
  ];
  return directives.map(([name, sources]) => [name, ...sources].join(' ')).join('; ');
}

function isContainer(value: Json): value is Json[] | { [key: string]: Json } {
  return typeof value === 'object' && value !== null;
}

function members(value: Json[] | { [key: string]: Json }): [string, Json][] {
  return Array.isArray(value)
    ? value.map((item): [string, Json] => ['', item])
    : Object.entries(value).map(([key, item]): [string, Json] => [`${JSON.stringify(key)}: `, item]);
}

function oneLine(value: Json): string {
  if (!isContainer(value)) return JSON.stringify(value);
  const inner = members(value).map(([key, item]) => key + oneLine(item));
  if (Array.isArray(value)) return `[${inner.join(', ')}]`;
  return inner.length > 0 ? `{ ${inner.join(', ')} }` : '{}';
}

function jsonLines(value: Json, indent: string, head: string, tail: string): string[] {
  const flat = head + oneLine(value) + tail;
  if (!isContainer(value)) return [flat];
  const items = members(value);
  if (items.every(([, item]) => !isContainer(item)) && flat.length <= LINE_WIDTH) return [flat];
  const [open, close] = Array.isArray(value) ? ['[', ']'] : ['{', '}'];
  const inner = indent + '  ';
  return [
    head + open,
    ...items.flatMap(([key, item], i) => jsonLines(item, inner, inner + key, i < items.length - 1 ? ',' : '')),
    indent + close + tail,
  ];
}

// Two-blank indentation, CRLF line endings and a final CRLF.
export function formatJson(value: Json): string {
  return jsonLines(value, '', '', '').join(CRLF) + CRLF;
}

function headersFile(s: DeploymentSettings): string {
  return [
    '# Response headers of the hosted web app\'s static documents.',
    '# The server functions under /api/ set their own headers. These rules give every',
    '# static document, the public share viewer among them, a content-security policy',
    '# of its own, a second line of defence behind the markdown sanitizer.',
    '# The app-site association file has no extension and would otherwise not be served',
    '# as JSON; assetlinks.json gets its JSON type from its extension.',
    '',
    '/.well-known/apple-app-site-association',
    '  Content-Type: application/json',
    '',
    '/*',
    `  Content-Security-Policy: ${hostedContentPolicy(s)}`,
    '  X-Frame-Options: DENY',
    '  X-Content-Type-Options: nosniff',
    '  Referrer-Policy: strict-origin-when-cross-origin',
    '  Strict-Transport-Security: max-age=63072000; includeSubDomains',
  ]
    .map((line) => line + CRLF)
    .join('');
}

export function deploymentFiles(settings: DeploymentSettings = committedSettings): DeploymentFile[] {
  checkSettings(settings);
  return [
    { fileName: '_headers', source: headersFile(settings) },
    { fileName: '_routes.json', source: formatJson({ version: 1, include: ['/api/*'], exclude: [] }) },
    {
      fileName: '.well-known/apple-app-site-association',
      source: formatJson({
        applinks: {
          details: [
            {
              appIDs: [`${settings.appleDeveloperTeamId}.${settings.appIdentifier}`],
              components: [
                { '/': '/app', comment: 'Tovren web app + share/join links (?join=<code>)' },
                { '/': '/app/*', comment: 'Tovren app subpaths' },
              ],
            },
          ],
        },
      }),
    },
    {
      fileName: '.well-known/assetlinks.json',
      source: formatJson([
        {
          relation: ['delegate_permission/common.handle_all_urls'],
          target: {
            namespace: 'android_app',
            package_name: settings.appIdentifier,
            sha256_cert_fingerprints: settings.androidCertificateFingerprints,
          },
        },
      ]),
    },
  ];
}
