// The stand-in service's sign-in and account routes: browser sign-in with a session cookie on
// the web, one-time codes bound to a PKCE challenge for the shells, sign-out and the account
// actions. It never hands a session token to a link: only the code exchange gives one.
import { createHash, randomBytes } from 'node:crypto';
import { isObject, parseJson } from './http.mjs';

/** @typedef {import('./http.mjs').Answer} Answer */
/** @typedef {import('./http.mjs').LoggedRequest} LoggedRequest */

const PROVIDERS = ['github', 'google'];
const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;

/** @param {string} error @returns {Answer} */
const badRequest = (error) => ({ status: 400, body: { error } });

/** The S256 challenge of a verifier. @param {string} verifier */
export const challengeOf = (verifier) => createHash('sha256').update(verifier).digest('base64url');

/**
 * @typedef {object} AuthState
 * @property {string} sessionCookie
 * @property {() => string} signIn  opens a session for the account the providers sign in; answers its token
 * @property {(token: string | undefined) => void} endSession
 * @property {(account: object) => void} deleteAccount  ends its sessions too
 * @property {(account: object) => void} wipeAccount
 */

/** @typedef {(ctx: { request: LoggedRequest; account: object | undefined; token: string | undefined }) => Answer} AuthRoute */

/**
 * @param {AuthState} state
 * @returns {[string, AuthRoute][]}
 */
export function authRoutes(state) {
  /** @type {Map<string, string>} code -> challenge it was issued for */
  const codes = new Map();

  /** @param {LoggedRequest} request @returns {Answer} */
  function startSignIn(request) {
    const query = new URLSearchParams(request.query);
    if (query.get('native') !== '1') {
      const token = state.signIn();
      return {
        status: 302,
        headers: { location: '/app', 'set-cookie': `${state.sessionCookie}=${token}; Path=/; HttpOnly; SameSite=Lax` },
      };
    }
    const challenge = query.get('challenge') ?? '';
    if (!CHALLENGE.test(challenge)) return badRequest('expected a base64url S256 challenge');
    const code = randomBytes(24).toString('base64url');
    codes.set(code, challenge);
    return { status: 302, headers: { location: `tovren://auth?code=${code}` } };
  }

  /** @param {LoggedRequest} request @returns {Answer} */
  function exchange(request) {
    const body = parseJson(request.body);
    if (!isObject(body) || typeof body.code !== 'string') return badRequest('expected {code, verifier}');
    const challenge = codes.get(body.code);
    // Each code is good for one exchange, whatever its outcome.
    codes.delete(body.code);
    const verifier = typeof body.verifier === 'string' ? body.verifier : '';
    if (challenge === undefined || challengeOf(verifier) !== challenge) return badRequest('invalid code or verifier');
    return { status: 200, body: { token: state.signIn() } };
  }

  /** @type {Answer} */
  const done = { status: 200, body: { ok: true } };
  /** @type {Answer} */
  const unauthorized = { status: 401, body: { error: 'unauthorized' } };

  return [
    ...PROVIDERS.map((provider) => /** @type {[string, AuthRoute]} */ ([`GET /api/auth/${provider}`, ({ request }) => startSignIn(request)])),
    ['POST /api/auth/exchange', ({ request }) => exchange(request)],
    ['POST /api/logout', ({ token }) => {
      state.endSession(token);
      return { ...done, headers: { 'set-cookie': `${state.sessionCookie}=; Path=/; Max-Age=0` } };
    }],
    ['POST /api/account/delete', ({ account }) => {
      if (!account) return unauthorized;
      state.deleteAccount(account);
      return done;
    }],
    ['POST /api/account/wipe', ({ account }) => {
      if (!account) return unauthorized;
      state.wipeAccount(account);
      return done;
    }],
  ];
}
