// Loopback stand-in for the hosted service: the HTTP API under /api/ and, optionally, the built
// web app on the same origin. Runnable alone: node tests/servers/hostedService.mjs --dist dist --port 0
import { randomBytes } from 'node:crypto';
import path from 'node:path';
import { authRoutes } from './authRoutes.mjs';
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
 * @property {Map<string, CloudCopy>} files  the cloud file store, by path
 * @property {GitHubLink} github
 */

/** @typedef {{ content: string; language: string }} CloudCopy */

/**
 * @typedef {object} GitHubLink
 * @property {boolean} connected
 * @property {{ owner: string; name: string; branch: string } | undefined} repo
 * @property {number | undefined} lastSynced
 * @property {Map<string, CloudCopy>} remote  the repository's files
 * @property {number} commits
 */

/**
 * @typedef {object} RouteContext
 * @property {LoggedRequest} request
 * @property {Account | undefined} account  undefined when the request carries no valid session
 * @property {string | undefined} token  the session token the request carries, valid or not
 */

/** @typedef {(ctx: RouteContext) => Answer} Route */

/** @typedef {(request: LoggedRequest) => Promise<Answer | undefined> | Answer | undefined} AnswerHook */

/** The text the completion endpoint suggests unless a test overrides it. */
export const HOSTED_COMPLETION = 'fromHostedModel()';

export const SESSION_COOKIE = 'tovren_session';

/** The account that signing in with either provider signs in, unless a test names another. */
export const SIGN_IN_USER = { name: 'Grace Hopper', email: 'grace@example.test', avatar_url: null };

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

/** @param {User} user @returns {Account} */
const newAccount = (user) => ({
  user,
  ai: { provider: 'local', model: '', ollamaUrl: '' },
  apiKeys: new Map(),
  files: new Map(),
  github: newGitHubLink(),
});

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

/** @param {Account} account @param {string} query @returns {Answer} */
function readCloudFile(account, query) {
  const path = new URLSearchParams(query).get('path');
  const copy = path === null ? undefined : account.files.get(path);
  return copy ? { status: 200, body: { path, ...copy } } : { status: 404, body: { error: 'no such file' } };
}

/** @param {Account} account @param {unknown} json @returns {Answer} */
function writeCloudFile(account, json) {
  const fields = ['path', 'content', 'language'];
  if (!isObject(json) || !hasKeysInOrder(json, fields, fields) || fields.some((f) => typeof json[f] !== 'string')) {
    return badRequest('expected {path, content, language}');
  }
  account.files.set(/** @type {string} */ (json.path), {
    content: /** @type {string} */ (json.content),
    language: /** @type {string} */ (json.language),
  });
  return { status: 200, body: { ok: true } };
}

/** @param {Map<string, CloudCopy>} from @param {Map<string, CloudCopy>} to */
function copyFiles(from, to) {
  for (const [path, copy] of from) to.set(path, { ...copy });
}

/** @param {Account} account */
function githubStatus(account) {
  const { connected, repo, lastSynced } = account.github;
  if (!connected) return { connected: false };
  return { connected, login: 'octo', ...(repo ? { repo } : {}), ...(lastSynced ? { lastSynced } : {}) };
}

/** @type {Answer} */
const GITHUB_GONE = { status: 401, body: { error: 'github disconnected' } };

/**
 * A route of a connected GitHub account: the link's own 401 otherwise.
 * @param {(ctx: RouteContext & { account: Account }) => Answer} handle
 */
const connected = (handle) => signedIn((ctx) => (ctx.account.github.connected ? handle(ctx) : GITHUB_GONE));

/** @param {Account} account @param {unknown} json @returns {Answer} */
function chooseRepo(account, json) {
  if (!isObject(json) || !['owner', 'name', 'branch'].every((f) => typeof json[f] === 'string' && json[f] !== '')) {
    return { status: 400, body: { ok: false, error: 'expected {owner, name, branch}' } };
  }
  const repo = { owner: String(json.owner), name: String(json.name), branch: String(json.branch) };
  account.github.repo = repo;
  return { status: 200, body: { ok: true, repo } };
}

/** @param {Account} account @param {unknown} json @returns {Answer} */
function createRepo(account, json) {
  if (!isObject(json) || typeof json.name !== 'string' || json.name === '' || typeof json.private !== 'boolean') {
    return { status: 400, body: { ok: false, error: 'expected {name, private}' } };
  }
  account.github.remote = new Map();
  return chooseRepo(account, { owner: 'octo', name: json.name, branch: 'main' });
}

/** @type {[string, Route][]} */
const GITHUB_ROUTES = [
  ['GET /api/github/status', signedIn(({ account }) => ({ status: 200, body: githubStatus(account) }))],
  ['GET /api/github/connect', signedIn(({ account }) => {
    account.github.connected = true;
    return { status: 302, headers: { location: '/app?github=connected' } };
  })],
  ['GET /api/github/repos', connected(({ account }) => {
    const { repo } = account.github;
    const name = repo?.name ?? 'notes';
    return {
      status: 200,
      body: { repos: [{ fullName: `octo/${name}`, owner: 'octo', name, defaultBranch: 'main', private: true }] },
    };
  })],
  ['POST /api/github/repo', connected(withJson(({ account }, json) => chooseRepo(account, json)))],
  ['POST /api/github/create-repo', connected(withJson(({ account }, json) => createRepo(account, json)))],
  ['POST /api/github/push', connected(({ account }) => {
    if (!account.github.repo) return { status: 400, body: { ok: false, error: 'no repository chosen' } };
    copyFiles(account.files, account.github.remote);
    account.github.commits += 1;
    account.github.lastSynced = Date.now();
    return { status: 200, body: { ok: true, commit: account.github.commits.toString(16).padStart(40, '0') } };
  })],
  ['POST /api/github/pull', connected(({ account }) => {
    if (!account.github.repo) return { status: 400, body: { ok: false, error: 'no repository chosen' } };
    copyFiles(account.github.remote, account.files);
    account.github.lastSynced = Date.now();
    return { status: 200, body: { ok: true, count: account.github.remote.size } };
  })],
  ['POST /api/github/disconnect', signedIn(({ account }) => {
    account.github = newGitHubLink();
    return { status: 200, body: { ok: true } };
  })],
];

/** @returns {GitHubLink} */
function newGitHubLink() {
  return { connected: false, repo: undefined, lastSynced: undefined, remote: new Map(), commits: 0 };
}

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
    ['GET /api/files', signedIn(({ account, request }) => readCloudFile(account, request.query))],
    ['PUT /api/files', signedIn(withJson(({ account }, json) => writeCloudFile(account, json)))],
    ...GITHUB_ROUTES,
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
 * @param {{ distDir?: string; port?: number; relaySecret?: string; signInUser?: User }} [opts]
 *   relaySecret: the secret that signs relay tokens, shared with the relay
 */
export async function startHostedService(opts = {}) {
  const distDir = opts.distDir === undefined ? undefined : path.resolve(opts.distDir);
  const relaySecret = opts.relaySecret ?? randomBytes(24).toString('hex');
  /** @type {Map<string, RouteOverride>} */
  const overrides = new Map();
  /** @type {Map<string, Account>} */
  const sessions = new Map();
  /** @type {AnswerHook | undefined} */
  let hook;
  let githubRefused = false;
  /** @param {Account} account */
  const openSession = (account) => {
    const token = randomBytes(24).toString('hex');
    sessions.set(token, account);
    return token;
  };
  const signInAccount = newAccount(opts.signInUser ?? SIGN_IN_USER);
  const accountRoutes = authRoutes({
    sessionCookie: SESSION_COOKIE,
    signIn: () => openSession(signInAccount),
    endSession: (token) => void (token !== undefined && sessions.delete(token)),
    deleteAccount: (account) => {
      for (const [token, held] of sessions) if (held === account) sessions.delete(token);
    },
    wipeAccount: (account) => {
      const fresh = newAccount(/** @type {Account} */ (account).user);
      Object.assign(account, { ai: fresh.ai, apiKeys: fresh.apiKeys, files: fresh.files, github: fresh.github });
    },
  });
  /** @type {Map<string, Route>} */
  const routes = new Map([...ROUTES, ...shareRoutes(createShareStore(relaySecret)), ...accountRoutes]);

  /** @param {LoggedRequest} request @param {(ms: number) => Promise<void>} wait @returns {Promise<Answer>} */
  async function answerApi(request, wait) {
    const key = `${request.method} ${request.path}`;
    const forced = overrides.get(key);
    await wait(forced?.delayMs ?? 0);
    if (forced && (forced.status !== undefined || forced.body !== undefined)) {
      return { status: forced.status ?? 200, body: forced.body, contentType: forced.contentType };
    }
    if (request.method === 'OPTIONS') return { status: 204 };
    const hooked = await hook?.(request);
    if (hooked) return hooked;
    if (githubRefused && request.path.startsWith('/api/github/')) return GITHUB_GONE;
    const route = routes.get(key);
    if (!route) return { status: 404, body: { error: 'not found' } };
    const token = sessionToken(request.headers);
    return route({ request, token, account: token === undefined ? undefined : sessions.get(token) });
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
      return openSession(newAccount(user));
    },
    /** @param {string} token @returns {User | undefined} the user the session token signs in */
    userOf(token) {
      return sessions.get(token)?.user;
    },
    /**
     * Runs before every answer but a preflight's: it may wait (to delay or reorder answers) and
     * may answer in place of the route. undefined removes it.
     * @param {AnswerHook | undefined} next
     */
    setAnswerHook(next) {
      hook = next;
    },
    /** @param {string} token @returns {Account} the account of a session, for tests to look into */
    account(token) {
      const account = sessions.get(token);
      if (!account) throw new Error('no such session');
      return account;
    },
    /** While on, every GitHub route answers as when the service's GitHub authorisation is gone. */
    refuseGitHub(on = true) {
      githubRefused = on;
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
