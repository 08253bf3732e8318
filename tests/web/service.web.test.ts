// The service client in the hosted web app: the page's own origin and the session cookie.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_COOKIE, startHostedService } from '../servers/hostedService.mjs';

vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
type Client = typeof import('../../web/account/service');

const USER = { name: 'Ada', email: 'ada@example.com', avatar_url: 'https://avatars.example/ada.png' };

let service: Service;
let client: Client;

function signInBrowser() {
  document.cookie = `${SESSION_COOKIE}=${service.createSession(USER)}; path=/`;
}

beforeAll(async () => {
  service = await startHostedService();
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${service.url}/app`);
});
afterAll(() => service.close());

beforeEach(async () => {
  vi.resetModules();
  client = await import('../../web/account/service');
});
afterEach(() => {
  document.cookie = `${SESSION_COOKIE}=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT`;
  localStorage.clear();
  service.clearOverrides();
  service.requests.length = 0;
});

describe('apiFetch on the web', () => {
  it.each(['api/me', '/api/me'])('sends %s to the page origin with the cookie and no token', async (path) => {
    signInBrowser();
    localStorage.setItem('tovren.native.token', 'stray-token');
    const response = await client.apiFetch(path);
    expect(await response.json()).toEqual(USER);
    const [sent] = service.requests;
    expect(sent.path).toBe('/api/me');
    expect(sent.headers.cookie).toContain(`${SESSION_COOKIE}=`);
    expect(sent.headers.authorization).toBeUndefined();
  });

  it('never reads a stored token', () => {
    localStorage.setItem('tovren.native.token', 'stray-token');
    expect(client.readNativeToken()).toBeNull();
  });
});

describe('loadCurrentUser on the web', () => {
  it('takes the whole answer of a signed-in session', async () => {
    signInBrowser();
    await client.loadCurrentUser();
    expect(client.currentUser.value).toEqual(USER);
    expect(service.requests.find((r) => r.path === '/api/me')?.headers.accept).toBe('application/json');
  });

  it.each([
    ['no session', undefined],
    ['a page instead of JSON', { status: 200, body: '<!doctype html>', contentType: 'text/html' }],
    ['JSON that is no object', { status: 200, body: ['Ada'] }],
    ['a server error', { status: 500, body: { error: 'down' } }],
  ])('counts %s as signed out', async (_label, override) => {
    if (override) {
      signInBrowser();
      service.override('GET', '/api/me', override);
    }
    await client.loadCurrentUser();
    expect(client.currentUser.value).toBeNull();
  });

  it('retries the sign-in options until one load succeeds, then keeps them', async () => {
    service.override('GET', '/api/auth/config', { status: 503 });
    await client.loadCurrentUser();
    await vi.waitFor(() => expect(service.requests.filter((r) => r.path === '/api/auth/config')).toHaveLength(1));
    expect(client.authConfig.value).toBeNull();

    service.clearOverrides();
    await client.loadCurrentUser();
    await vi.waitFor(() => expect(client.authConfig.value).toEqual({ github: true, google: true }));

    await client.loadAuthConfig();
    expect(service.requests.filter((r) => r.path === '/api/auth/config')).toHaveLength(2);
  });
});
