// @vitest-environment node
// The service client in the desktop and mobile shells: a fixed base address and a bearer token.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEPLOYMENT } from '../../web/deployment';
import { startHostedService } from '../servers/hostedService.mjs';
import { MemoryStorage } from './memoryStorage';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
type Client = typeof import('../../web/account/service');

const USER = { name: 'Ada', email: 'ada@example.com', avatar_url: null, plan: 'free' };
const TOKEN_KEY = 'tovren.native.token';

let service: Service;
let client: Client;

async function loadClient(baseUrl: string | undefined, storage = new MemoryStorage()) {
  vi.unstubAllEnvs();
  if (baseUrl !== undefined) vi.stubEnv('VITE_TOVREN_SERVICE_BASE_URL', baseUrl);
  vi.stubGlobal('localStorage', storage);
  vi.resetModules();
  client = await import('../../web/account/service');
}

beforeAll(async () => {
  service = await startHostedService();
});
afterAll(() => service.close());

beforeEach(() => loadClient(`${service.url}/`));
afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  service.clearOverrides();
  service.requests.length = 0;
});

describe('SERVICE_BASE_URL', () => {
  it.each([
    ['the deployment setting', undefined, DEPLOYMENT.hostedAppOrigin],
    ['an override', 'http://127.0.0.1:9', 'http://127.0.0.1:9'],
    ['an override with trailing slashes', 'http://127.0.0.1:9//', 'http://127.0.0.1:9'],
  ])('comes from %s', async (_label, override, expected) => {
    await loadClient(override);
    expect(client.SERVICE_BASE_URL).toBe(expected);
  });
});

describe('apiFetch in a shell', () => {
  it.each(['api/me', '/api/me'])('sends %s to the base address with the stored token', async (path) => {
    const token = service.createSession(USER);
    client.storeNativeToken(token);
    const response = await client.apiFetch(path, { headers: { authorization: 'Bearer old', accept: 'text/plain' } });
    expect(await response.json()).toEqual(USER);
    expect(service.requests[0]).toMatchObject({
      path: '/api/me',
      headers: { authorization: `Bearer ${token}`, accept: 'text/plain' },
    });
  });

  it('sends no Authorization header without a stored token', async () => {
    await client.apiFetch('/api/auth/config');
    expect(service.requests[0].headers.authorization).toBeUndefined();
  });

  it('uses a token stored after start-up on the very next request', async () => {
    await client.apiFetch('/api/me');
    client.storeNativeToken(service.createSession(USER));
    expect((await client.apiFetch('/api/me')).status).toBe(200);
  });
});

describe('token storage', () => {
  it.each([
    ['a token', 'abc', 'abc'],
    ['the empty text', '', null],
    ['null', null, null],
  ])('storing %s leaves %s', (_label, value, expected) => {
    localStorage.setItem(TOKEN_KEY, 'earlier');
    client.storeNativeToken(value);
    expect(client.readNativeToken()).toBe(expected);
    expect(localStorage.getItem(TOKEN_KEY)).toBe(expected);
  });

  it('reads storage that throws as no token and drops writes silently', async () => {
    await loadClient(service.url, new MemoryStorage(true));
    expect(() => client.storeNativeToken('abc')).not.toThrow();
    expect(() => client.storeNativeToken(null)).not.toThrow();
    expect(client.readNativeToken()).toBeNull();
  });
});

describe('loadCurrentUser in a shell', () => {
  it('signs out at once without a token, but still loads the sign-in options', async () => {
    await client.loadCurrentUser();
    expect(client.currentUser.value).toBeNull();
    await vi.waitFor(() => expect(client.authConfig.value).toEqual({ github: true, google: true }));
    expect(service.requests.map((r) => r.path)).toEqual(['/api/auth/config']);
  });

  it.each([
    ['a valid token', () => service.createSession(USER), USER],
    ['a token the service refuses', () => 'expired', null],
  ])('with %s sets the answer', async (_label, token, expected) => {
    client.storeNativeToken(token());
    await client.loadCurrentUser();
    expect(client.currentUser.value).toEqual(expected);
  });
});

describe('markSessionLost', () => {
  it('signs out an unknown or signed-in user but keeps the token', async () => {
    expect(client.currentUser.value).toBeUndefined();
    client.markSessionLost();
    expect(client.currentUser.value).toBeNull();

    client.storeNativeToken(service.createSession(USER));
    await client.loadCurrentUser();
    client.markSessionLost();
    expect(client.currentUser.value).toBeNull();
    expect(client.readNativeToken()).not.toBeNull();
  });
});
