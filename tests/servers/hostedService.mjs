// Loopback stand-in for the hosted service: the HTTP API under /api/ and, optionally, the built
// web app on the same origin. Runnable alone: node tests/servers/hostedService.mjs --dist dist --port 0
import { randomBytes } from 'node:crypto';
import path from 'node:path';
import { SHELL_ORIGIN, isMain, isObject, parseArgs, parseJson, runUntilSignal, startStandIn } from './http.mjs';
import { RELAY_SECRET_ENV } from './relayToken.mjs';
import { createShareStore } from './shareStore.mjs';
import { serveStatic } from './staticFiles.mjs';

/** @typedef {import('./http.mjs').LoggedRequest} LoggedRequest */
/** @typedef {import('./http.mjs').Answer} Answer */

/**
 * @typedef {object} RouteOverride
 * @property {number} [status]
 * @property {unknown} [body]
 * @property {number} [delayMs]
 * @property {string} [contentType]
 */

/** @typedef {{ name: string; email: string; avatar_url: string | null }} User */

/**
 * @typedef {object} Account
 * @property {User} user
 * @property {{ provider: string; model: string; ollamaUrl: string }} ai
 * @property {Map<string, string>} apiKeys  per provider; never answered
 */

/**
 * @typedef {object} RouteContext
 * @property {LoggedRequest} request
 * @property {Account | undefined} account  undefined when the request carries no valid session
 */

/** @typedef {(ctx: RouteContext) => Answer} Route */

/** The text the completion endpoint suggests unless a test overrides it. */
export const HOSTED_COMPLETION = 'fromHostedModel()';

export const SESSION_COOKIE = 'tovren_session';

const PROVIDERS = ['local', 'ollama', 'anthropic', 'openai', 'hosted'];
const KEYED_PROVIDERS = ['anthropic', 'openai'];

/**
 * True when the object's keys are drawn from `allowed` in that order and include `required`.
 * @param {Record<string, unknown>} value
 * @param {string[]} allowed
 * @param {string[]} required
 */
function hasKeysInOrder(value, allowed, required) {
  const keys = Object.keys(value);
  const positions = keys.map((key) => allowed.indexOf(key));
  const ordered = positions.every((pos, i) => pos >= 0 && (i === 0 || pos > positions[i - 1]));
  return ordered && required.every((key) => keys.includes(key));
}

/** @param {string} error @returns {Answer} */
const badRequest = (error) => ({ status: 400, body: { error } });

/** @param {Account} account */
function aiSettings(account) {
  return {
    provider: account.ai.provider,
    model: account.ai.model,
    ollamaUrl: account.ai.ollamaUrl,
    hasKey: account.apiKeys.has(account.ai.provider),
  };
}

/** @param {Account} account @param {unknown} update @returns {Answer} */
function saveAiSettings(account, update) {
  if (!isObject(update) || !hasKeysInOrder(update, ['provider', 'model', 'ollamaUrl', 'apiKey'], ['provider'])) {
    return badRequest('expected {provider, model?, ollamaUrl?, apiKey?}');
  }
  const { provider, model, ollamaUrl, apiKey } = update;
  if (typeof provider !== 'string' || !PROVIDERS.includes(provider)) return badRequest('unknown provider');
  if ([model, ollamaUrl, apiKey].some((v) => v !== undefined && typeof v !== 'string')) {
    return badRequest('model, ollamaUrl and apiKey must be strings');
  }
  if (apiKey !== undefined && !KEYED_PROVIDERS.includes(provider)) return badRequest('no key for this provider');
  account.ai = {
    provider,
    model: typeof model === 'string' ? model : account.ai.model,
    ollamaUrl: typeof ollamaUrl === 'string' ? ollamaUrl : account.ai.ollamaUrl,
  };
  if (apiKey === '') account.apiKeys.delete(provider);
  else if (typeof apiKey === 'string') account.apiKeys.set(provider, apiKey);
  return { status: 200, body: aiSettings(account) };
}

/** @param {unknown} body @returns {Answer} */
function complete(body) {
  const fields = ['prefix', 'suffix', 'language'];
  if (!isObject(body) || !hasKeysInOrder(body, fields, fields) || fields.some((f) => typeof body[f] !== 'string')) {
    return badRequest('expected {prefix, suffix, language}');
  }
  return { status: 200, body: { text: HOSTED_COMPLETION } };
}

/** @type {Answer} */
const UNAUTHORIZED = { status: 401, body: { error: 'unauthorized' } };

/**
 * A route for a signed-in account only.
 * @param {(ctx: RouteContext & { account: Account }) => Answer} handle
 * @returns {Route}
 */
const signedIn = (handle) => (ctx) => (ctx.account ? handle({ ...ctx, account: ctx.account }) : UNAUTHORIZED);

/**
 * A route whose request carries a JSON body, handed over parsed.
 * @param {(ctx: RouteContext & { account: Account }, json: unknown) => Answer} handle
 * @returns {(ctx: RouteContext & { account: Account }) => Answer}
 */
const withJson = (handle) => (ctx) => {
  if (!(ctx.request.headers['content-type'] ?? '').startsWith('application/json')) {
    return { status: 415, body: { error: 'expected content-type application/json' } };
  }
  const json = parseJson(ctx.request.body);
  return json === undefined ? badRequest('body is not JSON') : handle(ctx, json);
};

/**
 * The routes of the share links and the relay tokens; their state lives with one service.
 * @param {ReturnType<typeof createShareStore>} shares
 * @returns {[string, Route][]}
 */
const shareRoutes = (shares) => [
  ['POST /api/shares', signedIn(withJson(({ account, request }, json) => shares.create(account, json, `http://${request.headers.host}`)))],
  ['POST /api/shares/revoke', signedIn(withJson(({ account }, json) => shares.revoke(account, json)))],
  ['POST /api/shares/redeem', signedIn(withJson(({ account }, json) => shares.redeem(account, json)))],
  ['GET /api/shares/public', ({ request }) => shares.publicLookup(request.query)],
  ['POST /api/shares/public', ({ request }) => {
    const json = parseJson(request.body);
    return json === undefined ? badRequest('body is not JSON') : shares.publicUnlock(json);
  }],
  ['GET /api/collab-token', signedIn(({ account, request }) => shares.collabToken(account, request.query))],
];

/**
 * The stateless part of the API, keyed "METHOD /path". Later features add their rows here.
 * @type {Map<string, Route>}
 */
const ROUTES = new Map(
  /** @type {[string, Route][]} */ ([
    ['GET /api/me', signedIn(({ account }) => ({ status: 200, body: account.user }))],
    ['GET /api/auth/config', () => ({ status: 200, body: { github: true, google: true } })],
    ['GET /api/ai/config', signedIn(({ account }) => ({ status: 200, body: aiSettings(account) }))],
    ['PUT /api/ai/config', signedIn(withJson(({ account }, json) => saveAiSettings(account, json)))],
    ['POST /api/complete', signedIn(withJson((_ctx, json) => complete(json)))],
  ]),
);

/** @param {Record<string, string>} headers @returns {string | undefined} */
function sessionToken(headers) {
  const auth = headers.authorization;
  if (auth?.startsWith('Bearer ')) return auth.slice('Bearer '.length);
  for (const part of (headers.cookie ?? '').split(';')) {
    const [name, ...value] = part.trim().split('=');
    if (name === SESSION_COOKIE) return value.join('=');
  }
  return undefined;
}

/** Service answers are never cached, so a test's next override is seen at once. */
const NO_STORE = { 'cache-control': 'no-store' };

/** @param {string} origin */
const allowedOrigin = (origin) => origin === SHELL_ORIGIN;

/**
 * @param {{ distDir?: string; port?: number; relaySecret?: string }} [opts]
 *   relaySecret: the secret that signs relay tokens, shared with the relay
 */
export async function startHostedService(opts = {}) {
  const distDir = opts.distDir === undefined ? undefined : path.resolve(opts.distDir);
  const relaySecret = opts.relaySecret ?? randomBytes(24).toString('hex');
  const routes = new Map([...ROUTES, ...shareRoutes(createShareStore(relaySecret))]);
  /** @type {Map<string, RouteOverride>} */
  const overrides = new Map();
  /** @type {Map<string, Account>} */
  const sessions = new Map();

  /** @param {LoggedRequest} request @param {(ms: number) => Promise<void>} wait @returns {Promise<Answer>} */
  async function answerApi(request, wait) {
    const key = `${request.method} ${request.path}`;
    const forced = overrides.get(key);
    await wait(forced?.delayMs ?? 0);
    if (forced && (forced.status !== undefined || forced.body !== undefined)) {
      return { status: forced.status ?? 200, body: forced.body, contentType: forced.contentType };
    }
    if (request.method === 'OPTIONS') return { status: 204 };
    const route = routes.get(key);
    if (!route) return { status: 404, body: { error: 'not found' } };
    const token = sessionToken(request.headers);
    return route({ request, account: token === undefined ? undefined : sessions.get(token) });
  }

  /** @type {Parameters<typeof startStandIn>[0]['answer']} */
  const answer = async (request, wait) => {
    const result = await answerApi(request, wait);
    return { ...result, headers: { ...NO_STORE, ...result.headers } };
  };

  const standIn = await startStandIn({
    port: opts.port,
    allowedOrigin,
    answer,
    logged: (pathname) => pathname.startsWith('/api/'),
    other: distDir === undefined ? undefined : (req, res, cors) => serveStatic(distDir, req, res, cors),
  });

  return {
    url: standIn.url,
    port: standIn.port,
    /** every request under /api/ in order, preflights included */
    requests: standIn.requests,
    /** @param {string} method @param {string} routePath @param {RouteOverride} o */
    override(method, routePath, o) {
      overrides.set(`${method.toUpperCase()} ${routePath}`, o);
    },
    clearOverrides() {
      overrides.clear();
    },
    relaySecret,
    /** @param {User} user @returns {string} a token valid as the session cookie and as a bearer token */
    createSession(user) {
      const token = randomBytes(24).toString('hex');
      sessions.set(token, { user, ai: { provider: 'local', model: '', ollamaUrl: '' }, apiKeys: new Map() });
      return token;
    },
    close: standIn.close,
  };
}

/** @typedef {Awaited<ReturnType<typeof startHostedService>>} HostedService */

if (isMain(import.meta.url)) {
  const args = parseArgs(process.argv.slice(2));
  runUntilSignal(
    await startHostedService({
      distDir: args.dist,
      port: args.port ? Number(args.port) : 0,
      relaySecret: process.env[RELAY_SECRET_ENV] || undefined,
    }),
  );
}
