// @vitest-environment node
// Sign-in in the shells against the stand-in service: the browser start with a proof key, the
// "tovren:" callback and its exchange, the links the program is opened with, and the account actions.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { challengeOf } from '../servers/authRoutes.mjs';
import { SIGN_IN_USER, startHostedService } from '../servers/hostedService.mjs';
import { installFakeShell } from './fakeShell';
import { MemoryStorage } from './memoryStorage';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));
const queueNativeJoin = vi.fn();
vi.mock('../../web/account/joining', () => ({ queueNativeJoin }));

type Service = Awaited<ReturnType<typeof startHostedService>>;

const VERIFIER_KEY = 'tovren.native.pkce_verifier';
const TOKEN_KEY = 'tovren.native.token';
const VERIFIER = 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk';
const OTHER_VERIFIER = 'M25iVXpKU3puUjFaYWg3T1NDTDQtcW1ROUY5YXlwalNoc0hh';
const CONSOLE_METHODS = ['log', 'info', 'warn', 'error', 'debug'] as const;
const WAIT = { timeout: 20_000 };

let service: Service;
let storage: MemoryStorage;
let client: typeof import('../../web/account/service');
let signIn: typeof import('../../web/account/signIn');
let deepLinks: typeof import('../../web/account/deepLinks');
let auth: typeof import('../../web/account/auth');
let consoleCalls: unknown[][];

beforeAll(async () => {
  service = await startHostedService();
});
afterAll(() => service.close());

beforeEach(async () => {
  vi.stubEnv('VITE_TOVREN_SERVICE_BASE_URL', service.url);
  storage = new MemoryStorage();
  vi.stubGlobal('localStorage', storage);
  vi.stubGlobal('window', {});
  consoleCalls = [];
  for (const method of CONSOLE_METHODS) {
    vi.spyOn(console, method).mockImplementation((...args: unknown[]) => void consoleCalls.push(args));
  }
  vi.resetModules();
  client = await import('../../web/account/service');
  signIn = await import('../../web/account/signIn');
  deepLinks = await import('../../web/account/deepLinks');
  auth = await import('../../web/account/auth');
  // Loaded ahead so that a busy machine does not stretch signIn's own load of it.
  await import('../../web/bridge/opener');
  await import('../../web/bridge/deepLink');
  client.currentUser.value = null;
});

afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  queueNativeJoin.mockReset();
  service.clearOverrides();
  service.requests.length = 0;
});

/** A code the service issued for the challenge of `verifier`, as its browser sign-in ends. */
async function issueCode(verifier: string): Promise<string> {
  const challenge = encodeURIComponent(challengeOf(verifier));
  const response = await fetch(`${service.url}/api/auth/github?native=1&challenge=${challenge}`, { redirect: 'manual' });
  expect(response.status).toBe(302);
  const code = new URL(response.headers.get('location')!).searchParams.get('code');
  expect(code).toBeTruthy();
  service.requests.length = 0;
  return code!;
}

/** The calls the service got, leaving out preflights and the sign-in options that every user load asks for. */
const routes = () =>
  service.requests
    .map((r) => `${r.method} ${r.path}`)
    .filter((r) => !r.startsWith('OPTIONS ') && r !== 'GET /api/auth/config');

/** Lets the callback's loads settle: each is started without being awaited. */
async function settle(): Promise<void> {
  await vi.waitFor(() => expect(routes().filter((r) => r === 'GET /api/me').length).toBeGreaterThan(0), WAIT);
}

function expectNoSecretLogged(...secrets: (string | null)[]) {
  const logged = JSON.stringify(consoleCalls.map((args) => args.map(String)));
  for (const secret of secrets) if (secret) expect(logged).not.toContain(secret);
}

describe('the sign-in callback', () => {
  it('exchanges a code with the pending verifier, stores the token and loads the user with it', async () => {
    storage.setItem(VERIFIER_KEY, VERIFIER);
    const code = await issueCode(VERIFIER);
    await signIn.handleAuthCallback(`tovren://auth?code=${code}`);
    await settle();
    const token = storage.getItem(TOKEN_KEY);
    expect(token).toBeTruthy();
    expect(storage.getItem(VERIFIER_KEY)).toBeNull();
    expect(routes()).toEqual(['POST /api/auth/exchange', 'GET /api/me']);
    expect(JSON.parse(service.requests.find((r) => r.path === '/api/auth/exchange')!.body)).toEqual({ code, verifier: VERIFIER });
    expect(service.requests.find((r) => r.path === '/api/me')!.headers.authorization).toBe(`Bearer ${token}`);
    await vi.waitFor(() => expect(client.currentUser.value).toEqual(SIGN_IN_USER), WAIT);
    expectNoSecretLogged(VERIFIER, code, token);
  });

  it('sends nothing for a code without a pending sign-in', async () => {
    const code = await issueCode(VERIFIER);
    await signIn.handleAuthCallback(`tovren://auth?code=${code}`);
    expect(routes()).toEqual([]);
    expect(storage.getItem(TOKEN_KEY)).toBeNull();
  });

  it('exchanges a callback delivered twice at once only once', async () => {
    storage.setItem(VERIFIER_KEY, VERIFIER);
    const link = `tovren://auth?code=${await issueCode(VERIFIER)}`;
    await Promise.all([signIn.handleAuthCallback(link), signIn.handleAuthCallback(link)]);
    await settle();
    expect(routes().filter((r) => r === 'POST /api/auth/exchange')).toHaveLength(1);
    expect(storage.getItem(TOKEN_KEY)).toBeTruthy();
  });

  it('treats a link with a code and a token as a code callback only', async () => {
    storage.setItem(VERIFIER_KEY, VERIFIER);
    const code = await issueCode(VERIFIER);
    await signIn.handleAuthCallback(`tovren://auth?code=${code}&token=planted`);
    await settle();
    expect(routes()[0]).toBe('POST /api/auth/exchange');
    expect(storage.getItem(TOKEN_KEY)).not.toBe('planted');
    expect(storage.getItem(TOKEN_KEY)).toBeTruthy();
  });

  it.each([
    ['a token alone, while a sign-in is pending', 'tovren://auth?token=planted'],
    ['only a join code', 'tovren://auth?join=abc123'],
    ['neither code nor token', 'tovren://auth'],
    ['an empty code', 'tovren://auth?code=&token=planted'],
    ['another scheme', 'https://tovren.example/auth?code=abc&token=planted'],
    ['text that is no URL', 'not a link'],
  ])('ignores %s and keeps the pending sign-in', async (_label, link) => {
    storage.setItem(VERIFIER_KEY, VERIFIER);
    await signIn.handleAuthCallback(link);
    expect(routes()).toEqual([]);
    expect(storage.getItem(TOKEN_KEY)).toBeNull();
    expect(storage.getItem(VERIFIER_KEY)).toBe(VERIFIER);
    expect(client.currentUser.value).toBeNull();
  });

  it("refuses an attacker's code issued for another challenge: the user stays signed out", async () => {
    storage.setItem(VERIFIER_KEY, VERIFIER);
    const attackersCode = await issueCode(OTHER_VERIFIER);
    await signIn.handleAuthCallback(`tovren://auth?code=${attackersCode}`);
    expect(routes()).toEqual(['POST /api/auth/exchange']);
    expect(service.requests[0].body).toContain(VERIFIER);
    expect(storage.getItem(TOKEN_KEY)).toBeNull();
    expect(storage.getItem(VERIFIER_KEY)).toBeNull();
    expect(client.currentUser.value).toBeNull();
    expectNoSecretLogged(VERIFIER, attackersCode);
  });

  it.each([
    ['ok without a token', { status: 200, body: {} }],
    ['ok with an empty token', { status: 200, body: { token: '' } }],
    ['ok with a body that is no JSON', { status: 200, body: 'not json', contentType: 'text/plain' }],
    ['a server error', { status: 500, body: { error: 'down' } }],
  ])('changes nothing but the consumed verifier when the exchange answers %s', async (_label, answer) => {
    service.override('POST', '/api/auth/exchange', answer);
    storage.setItem(VERIFIER_KEY, VERIFIER);
    await signIn.handleAuthCallback('tovren://auth?code=whatever');
    expect(routes()).toEqual(['POST /api/auth/exchange']);
    expect(storage.getItem(TOKEN_KEY)).toBeNull();
    expect(storage.getItem(VERIFIER_KEY)).toBeNull();
    expect(client.currentUser.value).toBeNull();
    expect(consoleCalls).toEqual([]);
  });

  it('ends silently when the service cannot be reached', async () => {
    vi.stubEnv('VITE_TOVREN_SERVICE_BASE_URL', 'http://127.0.0.1:9');
    vi.resetModules();
    signIn = await import('../../web/account/signIn');
    storage.setItem(VERIFIER_KEY, VERIFIER);
    await signIn.handleAuthCallback('tovren://auth?code=abc');
    expect(storage.getItem(VERIFIER_KEY)).toBeNull();
    expect(consoleCalls).toEqual([]);
  });
});

describe('signIn', () => {
  it('stores the verifier, then opens the browser at the service with its challenge', async () => {
    let storedWhenOpened: string | null = null;
    const shell = installFakeShell(async () => {
      storedWhenOpened = storage.getItem(VERIFIER_KEY);
      return null;
    });
    expect(signIn.signIn('github')).toBeUndefined();
    await vi.waitFor(() => expect(shell.bridge.invoke).toHaveBeenCalled(), WAIT);
    const [cmd, args] = shell.bridge.invoke.mock.calls[0];
    expect(cmd).toBe('plugin:opener|open_url');
    const verifier = storage.getItem(VERIFIER_KEY)!;
    expect(storedWhenOpened).toBe(verifier);
    expect(args).toEqual({
      url: `${service.url}/api/auth/github?native=1&challenge=${encodeURIComponent(challengeOf(verifier))}`,
    });
    expect(consoleCalls).toEqual([]);
  });

  it('replaces an older pending verifier; that flow\'s callback is sent with the newer one', async () => {
    const shell = installFakeShell();
    storage.setItem(VERIFIER_KEY, VERIFIER);
    const firstFlowCode = await issueCode(VERIFIER);
    signIn.signIn('google');
    await vi.waitFor(() => expect(shell.bridge.invoke).toHaveBeenCalled(), WAIT);
    const newer = storage.getItem(VERIFIER_KEY);
    expect(newer).not.toBe(VERIFIER);
    expect(String(shell.bridge.invoke.mock.calls[0][1].url)).toContain('/api/auth/google?native=1&challenge=');
    await signIn.handleAuthCallback(`tovren://auth?code=${firstFlowCode}`);
    expect(JSON.parse(service.requests.at(-1)!.body)).toEqual({ code: firstFlowCode, verifier: newer });
    expect(storage.getItem(TOKEN_KEY)).toBeNull();
  });

  it('logs only the failure text when the browser cannot be opened, and keeps the verifier', async () => {
    const refusal = 'Command plugin:opener|open_url not allowed by ACL';
    const shell = installFakeShell(() => Promise.reject(refusal));
    signIn.signIn('github');
    await vi.waitFor(() => expect(consoleCalls).toHaveLength(1), WAIT);
    expect(shell.bridge.invoke).toHaveBeenCalledTimes(1);
    expect(consoleCalls[0]).toEqual(['[tovren] native OAuth open failed:', refusal]);
    const verifier = storage.getItem(VERIFIER_KEY);
    expect(verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expectNoSecretLogged(verifier);
  });
});

describe('links the program is opened with', () => {
  it.each([
    ['an https app link', 'https://tovren.example/app?join=k3y', 'k3y'],
    ['an http link of any host and path', 'http://127.0.0.1:5173/elsewhere?join=k3y&x=1', 'k3y'],
  ])('queue a join for %s', async (_label, link, code) => {
    await deepLinks.handleDeepLink(link);
    expect(queueNativeJoin).toHaveBeenCalledWith(code);
  });

  it.each([
    ['a web link without a join code', 'https://tovren.example/app'],
    ['an empty join code', 'https://tovren.example/app?join='],
    ['a tovren link with a join code', 'tovren://app?join=k3y'],
    ['text that is no URL', '::'],
  ])('ignore %s', async (_label, link) => {
    storage.setItem(VERIFIER_KEY, VERIFIER);
    await deepLinks.handleDeepLink(link);
    expect(queueNativeJoin).not.toHaveBeenCalled();
    expect(routes()).toEqual([]);
    expect(storage.getItem(VERIFIER_KEY)).toBe(VERIFIER);
  });

  it('takes the start-up link, then every link of each later hand-over', async () => {
    const shell = installFakeShell(async (cmd) =>
      cmd === 'plugin:deep-link|get_current' ? ['https://tovren.example/app?join=first'] : null,
    );
    await deepLinks.initDeepLinks();
    expect(shell.bridge.invoke.mock.calls.map(([cmd]) => cmd)).toEqual([
      'plugin:deep-link|get_current',
      'plugin:event|listen',
    ]);
    const listen = shell.bridge.invoke.mock.calls[1][1];
    expect(listen.event).toBe('deep-link://new-url');
    expect(queueNativeJoin.mock.calls).toEqual([['first']]);
    shell.fire(listen.handler as number, ['https://tovren.example/app?join=second', 'https://tovren.example/app?join=third']);
    await vi.waitFor(() => expect(queueNativeJoin.mock.calls).toEqual([['first'], ['second'], ['third']]), WAIT);
  });

  it('still listens when the start-up link cannot be read', async () => {
    const shell = installFakeShell(async (cmd) => {
      if (cmd === 'plugin:deep-link|get_current') throw 'no such module';
      return null;
    });
    await deepLinks.initDeepLinks();
    expect(shell.bridge.invoke).toHaveBeenLastCalledWith('plugin:event|listen', expect.anything());
    expect(consoleCalls).toEqual([]);
  });

  it('reports a listener that cannot be set up', async () => {
    installFakeShell(async (cmd) => {
      if (cmd === 'plugin:event|listen') throw 'Command plugin:event|listen not allowed by ACL';
      return null;
    });
    await deepLinks.initDeepLinks();
    expect(consoleCalls).toEqual([['[tovren] deep-link init failed:', 'Command plugin:event|listen not allowed by ACL']]);
  });
});

describe('account actions', () => {
  function signedIn(): string {
    const token = service.createSession({ name: 'Ada', email: 'ada@example.test', avatar_url: null });
    storage.setItem(TOKEN_KEY, token);
    client.currentUser.value = { name: 'Ada' };
    return token;
  }

  it('signOut tells the service, which ends the session, and forgets it here', async () => {
    const token = signedIn();
    await auth.signOut();
    expect(routes()).toEqual(['POST /api/logout']);
    expect(service.requests[0].headers.authorization).toBe(`Bearer ${token}`);
    expect(service.userOf(token)).toBeUndefined();
    expect(storage.getItem(TOKEN_KEY)).toBeNull();
    expect(client.currentUser.value).toBeNull();
  });

  it('signOut signs out here while the service is unreachable', async () => {
    vi.stubEnv('VITE_TOVREN_SERVICE_BASE_URL', 'http://127.0.0.1:9');
    vi.resetModules();
    client = await import('../../web/account/service');
    auth = await import('../../web/account/auth');
    signedIn();
    await auth.signOut();
    expect(storage.getItem(TOKEN_KEY)).toBeNull();
    expect(client.currentUser.value).toBeNull();
  });

  it('deleteAccount signs out once the account is gone', async () => {
    const token = signedIn();
    expect(await auth.deleteAccount()).toBe(true);
    expect(service.userOf(token)).toBeUndefined();
    expect(storage.getItem(TOKEN_KEY)).toBeNull();
    expect(client.currentUser.value).toBeNull();
  });

  it('a failed deleteAccount keeps the user signed in and the token stored', async () => {
    const token = signedIn();
    service.override('POST', '/api/account/delete', { status: 500, body: { error: 'down' } });
    expect(await auth.deleteAccount()).toBe(false);
    expect(storage.getItem(TOKEN_KEY)).toBe(token);
    expect(client.currentUser.value).toEqual({ name: 'Ada' });
  });

  it.each([
    ['ok', undefined, true],
    ['a failure', { status: 500, body: { error: 'down' } }, false],
  ])('wipeAccountData answers %s and leaves the session', async (_label, override, expected) => {
    const token = signedIn();
    if (override) service.override('POST', '/api/account/wipe', override);
    expect(await auth.wipeAccountData()).toBe(expected);
    expect(storage.getItem(TOKEN_KEY)).toBe(token);
    expect(service.userOf(token)).toBeDefined();
    expect(client.currentUser.value).toEqual({ name: 'Ada' });
  });
});
