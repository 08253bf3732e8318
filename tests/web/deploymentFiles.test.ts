import { describe, expect, it } from 'vitest';
import committed from '../../config/deployment.json';
import { deploymentFiles, type DeploymentSettings } from '../../deploy/deploymentFiles';
import settingCases from '../fixtures/deployment-setting-cases.json';

const fingerprint = (last: string) =>
  'AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:' + last;

const settings: DeploymentSettings = {
  fontStylesheetOrigin: 'https://css.fonts.test',
  fontFileOrigin: 'https://files.fonts.test',
  relayOrigin: 'wss://relay.test:8443',
  appIdentifier: 'com.veldmark.tovren',
  appleDeveloperTeamId: 'ABCDE12345',
  androidCertificateFingerprints: [fingerprint('F1'), fingerprint('F2'), fingerprint('F3')],
};

const crlfLines = (...lines: string[]) => lines.map((line) => line + '\r\n').join('');

const sourceOf = (files: ReturnType<typeof deploymentFiles>, fileName: string) => {
  const file = files.find((f) => f.fileName === fileName);
  if (!file) throw new Error(`no ${fileName}`);
  return file.source;
};

describe('deploymentFiles', () => {
  const files = deploymentFiles(settings);

  it('builds the four files at their places in the build', () => {
    expect(files.map((f) => f.fileName)).toEqual([
      '_headers',
      '_routes.json',
      '.well-known/apple-app-site-association',
      '.well-known/assetlinks.json',
    ]);
  });

  it('writes every file with CRLF line endings and a final CRLF', () => {
    for (const { fileName, source } of files) {
      expect(source.endsWith('\r\n'), fileName).toBe(true);
      expect(source.replaceAll('\r\n', ''), fileName).not.toMatch(/[\r\n]/);
    }
  });

  it('writes the header rules after the comment lines', () => {
    const source = sourceOf(files, '_headers');
    const lines = source.split('\r\n');
    const firstRule = lines.indexOf('/.well-known/apple-app-site-association');
    expect(firstRule).toBeGreaterThan(0);
    expect(lines.slice(0, firstRule - 1).every((line) => line.startsWith('# '))).toBe(true);
    expect(lines[firstRule - 1]).toBe('');
    expect(lines.slice(firstRule).join('\r\n')).toBe(
      crlfLines(
        '/.well-known/apple-app-site-association',
        '  Content-Type: application/json',
        '',
        '/*',
        "  Content-Security-Policy: default-src 'self'; script-src 'self'; " +
          "style-src 'self' 'unsafe-inline' https://css.fonts.test; img-src 'self' https: data:; " +
          "font-src 'self' data: https://files.fonts.test; connect-src 'self' wss://relay.test:8443; " +
          "frame-ancestors 'none'; base-uri 'self'; form-action 'self'; object-src 'none'",
        '  X-Frame-Options: DENY',
        '  X-Content-Type-Options: nosniff',
        '  Referrer-Policy: strict-origin-when-cross-origin',
        '  Strict-Transport-Security: max-age=63072000; includeSubDomains',
      ),
    );
  });

  it.each([
    [
      '_routes.json',
      crlfLines('{', '  "version": 1,', '  "include": ["/api/*"],', '  "exclude": []', '}'),
    ],
    [
      '.well-known/apple-app-site-association',
      crlfLines(
        '{',
        '  "applinks": {',
        '    "details": [',
        '      {',
        '        "appIDs": ["ABCDE12345.com.veldmark.tovren"],',
        '        "components": [',
        '          { "/": "/app", "comment": "Tovren web app + share/join links (?join=<code>)" },',
        '          { "/": "/app/*", "comment": "Tovren app subpaths" }',
        '        ]',
        '      }',
        '    ]',
        '  }',
        '}',
      ),
    ],
    [
      '.well-known/assetlinks.json',
      crlfLines(
        '[',
        '  {',
        '    "relation": ["delegate_permission/common.handle_all_urls"],',
        '    "target": {',
        '      "namespace": "android_app",',
        '      "package_name": "com.veldmark.tovren",',
        '      "sha256_cert_fingerprints": [',
        `        "${fingerprint('F1')}",`,
        `        "${fingerprint('F2')}",`,
        `        "${fingerprint('F3')}"`,
        '      ]',
        '    }',
        '  }',
        ']',
      ),
    ],
  ])('writes %s byte for byte', (fileName, expected) => {
    expect(sourceOf(files, fileName)).toBe(expected);
  });

  it('uses the committed deployment settings by default', () => {
    const defaults = deploymentFiles();
    expect(sourceOf(defaults, '.well-known/apple-app-site-association')).toContain(
      `"${committed.appleDeveloperTeamId}.${committed.appIdentifier}"`,
    );
    expect(sourceOf(defaults, '_headers')).toContain(`connect-src 'self' ${committed.relayOrigin};`);
    expect(JSON.parse(sourceOf(defaults, '.well-known/assetlinks.json'))[0].target.sha256_cert_fingerprints).toEqual(
      committed.androidCertificateFingerprints,
    );
  });

  it.each<[string, Partial<DeploymentSettings>]>([
    ['an origin with a path', { relayOrigin: 'wss://relay.test/socket' }],
    ['an origin with a trailing slash', { fontStylesheetOrigin: 'https://css.fonts.test/' }],
    ['an origin that smuggles a directive', { fontFileOrigin: 'https://files.fonts.test; script-src *' }],
    ['an address without a scheme', { relayOrigin: 'relay.test' }],
    ['a team id of nine characters', { appleDeveloperTeamId: 'ABCDE1234' }],
    ['a lower-case team id', { appleDeveloperTeamId: 'abcde12345' }],
    ['an identifier with a slash', { appIdentifier: 'com.veldmark/tovren' }],
    ['an identifier of one part', { appIdentifier: 'tovren' }],
    ['a lower-case fingerprint', { androidCertificateFingerprints: [fingerprint('F1').toLowerCase()] }],
    ['a fingerprint of 31 bytes', { androidCertificateFingerprints: [fingerprint('F1').slice(3)] }],
    ['no fingerprint', { androidCertificateFingerprints: [] }],
  ])('refuses %s', (_what, change) => {
    expect(() => deploymentFiles({ ...settings, ...change })).toThrow(/deployment setting/);
  });

  // The host checks the same settings when it is built; both checks answer this one table alike.
  it.each(settingCases.map((c) => [c.setting, c.value, c.valid] as const))(
    'agrees with the host on %s %j (well-formed: %s)',
    (setting, value, valid) => {
      const build = () => deploymentFiles({ ...settings, [setting]: value });
      if (valid) expect(build).not.toThrow();
      else expect(build).toThrow(/deployment setting/);
    },
  );
});
