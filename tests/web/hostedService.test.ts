// @vitest-environment node
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { challengeOf } from '../servers/authRoutes.mjs';
import { HOSTED_COMPLETION, SESSION_COOKIE, SIGN_IN_USER, startHostedService } from '../servers/hostedService.mjs';

type Service = Awaited<ReturnType<typeof startHostedService>>;

const USER = { name: 'Ada', email: 'ada@example.com', avatar_url: null };
const JSON_TYPE = { 'content-type': 'application/json' };

let service: Service;
let token: string;
let root: string;

beforeAll(async () => {
  root = await mkdtemp(path.join(tmpdir(), 'tovren-hosted-'));
  await mkdir(path.join(root, 'dist', 'assets'), { recursive: true });
  await writeFile(path.join(root, 'dist', 'index.html'), '<!doctype html><title>app</title>');
  await writeFile(path.join(root, 'dist', 'assets', 'main.js'), 'export {};');
  await writeFile(path.join(root, 'secret.txt'), 'outside the app');
  service = await startHostedService({ distDir: path.join(root, 'dist') });
  token = service.createSession(USER);
});

afterAll(async () => {
  await service.close();
  await rm(root, { recursive: true, force: true });
});

afterEach(() => {
  service.clearOverrides();
  service.requests.length = 0;
});

const bearer = () => ({ authorization: `Bearer ${token}` });

function call(pathname: string, init: RequestInit = {}) {
  return fetch(service.url + pathname, init);
}

/** A request whose path goes out exactly as written, as fetch would normalise "..". */
function rawGet(rawPath: string): Promise<{ status: number; body: string }> {
  return new Promise((resolve, reject) => {
    const req = httpRequest({ host: '127.0.0.1', port: service.port, path: rawPath }, (res) => {
      let body = '';
      res.on('data', (chunk) => (body += chunk));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('sessions', () => {
  it.each([
    ['no credentials', {}, 401],
    ['the session cookie', { cookie: `other=1; ${SESSION_COOKIE}=TOKEN` }, 200],
    ['a bearer token', { authorization: 'Bearer TOKEN' }, 200],
    ['an unknown token', { authorization: 'Bearer nope' }, 401],
  ])('/api/me with %s answers %i', async (_label, headers, status) => {
    const withToken = Object.fromEntries(Object.entries(headers).map(([k, v]) => [k, v.replace('TOKEN', token)]));
    const response = await call('/api/me', { headers: withToken });
    expect(response.status).toBe(status);
    if (status === 200) expect(await response.json()).toEqual(USER);
  });

  it('offers both sign-in providers without a session', async () => {
    expect(await (await call('/api/auth/config')).json()).toEqual({ github: true, google: true });
  });
});

describe('sign-in', () => {
  const VERIFIER = 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk';

  const start = (query: string, provider = 'github') => call(`/api/auth/${provider}${query}`, { redirect: 'manual' });

  async function issueCode(verifier = VERIFIER): Promise<string> {
    const response = await start(`?native=1&challenge=${challengeOf(verifier)}`);
    expect(response.status).toBe(302);
    const link = new URL(response.headers.get('location')!);
    expect(link.protocol).toBe('tovren:');
    expect([...link.searchParams.keys()]).toEqual(['code']);
    return link.searchParams.get('code')!;
  }

  const exchange = (body: unknown) =>
    call('/api/auth/exchange', { method: 'POST', headers: JSON_TYPE, body: JSON.stringify(body) });

  const me = (sessionToken: string) => call('/api/me', { headers: { authorization: `Bearer ${sessionToken}` } });

  it.each(['github', 'google'])('signs a browser in with %s by a session cookie and returns to the app', async (provider) => {
    const response = await start('', provider);
    expect(response.status).toBe(302);
    expect(response.headers.get('location')).toBe('/app');
    const cookie = response.headers.get('set-cookie')!;
    expect(cookie).toMatch(new RegExp(`^${SESSION_COOKIE}=[^;]+; Path=/; HttpOnly`));
    const answer = await call('/api/me', { headers: { cookie: cookie.split(';')[0] } });
    expect(await answer.json()).toEqual(SIGN_IN_USER);
  });

  it.each([
    ['no challenge', '?native=1'],
    ['a challenge of the wrong length', '?native=1&challenge=abc'],
    ['a challenge outside base64url', `?native=1&challenge=${'+'.repeat(43)}`],
  ])('refuses a native sign-in with %s', async (_label, query) => {
    expect((await start(query)).status).toBe(400);
  });

  it('knows only its two providers', async () => {
    expect((await start('?native=1', 'gitlab')).status).toBe(404);
  });

  it('exchanges a code once, for the verifier of its challenge', async () => {
    const code = await issueCode();
    const answer = await exchange({ code, verifier: VERIFIER });
    expect(answer.status).toBe(200);
    const { token: issued } = (await answer.json()) as { token: string };
    expect(await (await me(issued)).json()).toEqual(SIGN_IN_USER);
    expect((await exchange({ code, verifier: VERIFIER })).status).toBe(400);
  });

  it.each([
    ['another verifier', { verifier: 'M25iVXpKU3puUjFaYWg3T1NDTDQtcW1ROUY5YXlwalNoc0hh' }],
    ['no verifier', { verifier: undefined }],
  ])('refuses a code with %s and uses the code up', async (_label, { verifier }) => {
    const code = await issueCode();
    expect((await exchange({ code, verifier })).status).toBe(400);
    expect((await exchange({ code, verifier: VERIFIER })).status).toBe(400);
  });

  it('refuses a code it never issued', async () => {
    expect((await exchange({ code: 'made-up', verifier: VERIFIER })).status).toBe(400);
  });
});

describe('sign-out and the account actions', () => {
  const post = (pathname: string, sessionToken?: string) =>
    call(pathname, { method: 'POST', headers: sessionToken ? { authorization: `Bearer ${sessionToken}` } : {} });
  const me = (sessionToken: string) => call('/api/me', { headers: { authorization: `Bearer ${sessionToken}` } });

  it('logout ends the session and clears the cookie, also without one', async () => {
    const own = service.createSession(USER);
    const response = await post('/api/logout', own);
    expect(response.status).toBe(200);
    expect(response.headers.get('set-cookie')).toContain(`${SESSION_COOKIE}=;`);
    expect((await me(own)).status).toBe(401);
    expect((await post('/api/logout')).status).toBe(200);
  });

  it('deletes an account with every session it has', async () => {
    const first = service.createSession(USER);
    expect((await post('/api/account/delete')).status).toBe(401);
    expect((await post('/api/account/delete', first)).status).toBe(200);
    expect((await me(first)).status).toBe(401);
  });

  it("wipes an account's data and keeps its session", async () => {
    const own = service.createSession(USER);
    const headers = { authorization: `Bearer ${own}`, ...JSON_TYPE };
    await call('/api/ai/config', { method: 'PUT', headers, body: JSON.stringify({ provider: 'anthropic', apiKey: 'k' }) });
    expect((await post('/api/account/wipe')).status).toBe(401);
    expect((await post('/api/account/wipe', own)).status).toBe(200);
    expect(await (await call('/api/ai/config', { headers })).json()).toEqual({
      provider: 'local', model: '', ollamaUrl: '', hasKey: false,
    });
  });
});

describe('prediction settings', () => {
  const put = (body: unknown, headers: Record<string, string> = JSON_TYPE) =>
    call('/api/ai/config', { method: 'PUT', headers: { ...bearer(), ...headers }, body: JSON.stringify(body) });

  it('keeps the key write-only and answers whether one is held', async () => {
    const saved = await put({ provider: 'anthropic', model: 'claude', apiKey: 'sk-secret' });
    const text = await saved.text();
    expect(text).not.toContain('sk-secret');
    expect(JSON.parse(text)).toEqual({ provider: 'anthropic', model: 'claude', ollamaUrl: '', hasKey: true });
    expect(await (await call('/api/ai/config', { headers: bearer() })).json()).toMatchObject({ hasKey: true });

    // The key belongs to its provider; an empty key forgets it.
    expect(await (await put({ provider: 'openai', model: 'gpt' })).json()).toMatchObject({ hasKey: false });
    expect(await (await put({ provider: 'anthropic', apiKey: '' })).json()).toMatchObject({ hasKey: false });
  });

  it.each([
    ['fields out of order', { model: 'm', provider: 'ollama' }, JSON_TYPE, 400],
    ['an unknown provider', { provider: 'gemini' }, JSON_TYPE, 400],
    ['a key for a provider without one', { provider: 'ollama', apiKey: 'k' }, JSON_TYPE, 400],
    ['a model that is not a string', { provider: 'ollama', model: 3 }, JSON_TYPE, 400],
    ['no JSON content type', { provider: 'local' }, { 'content-type': 'text/plain' }, 415],
  ])('refuses %s', async (_label, body, headers, status) => {
    expect((await put(body, headers)).status).toBe(status);
  });

  it('needs a session', async () => {
    expect((await call('/api/ai/config')).status).toBe(401);
  });
});

describe('completion', () => {
  const complete = (body: string, headers: Record<string, string> = { ...bearer(), ...JSON_TYPE }) =>
    call('/api/complete', { method: 'POST', headers, body });

  it('answers a suggestion for {prefix, suffix, language}', async () => {
    const response = await complete(JSON.stringify({ prefix: 'a', suffix: 'b', language: 'python' }));
    expect(await response.json()).toEqual({ text: HOSTED_COMPLETION });
  });

  it.each([
    ['fields out of order', JSON.stringify({ suffix: 'b', prefix: 'a', language: 'python' }), 400],
    ['a missing field', JSON.stringify({ prefix: 'a', suffix: 'b' }), 400],
    ['a body that is not JSON', '{prefix', 400],
  ])('refuses %s', async (_label, body, status) => {
    expect((await complete(body)).status).toBe(status);
  });

  it('needs a session', async () => {
    expect((await complete('{}', JSON_TYPE)).status).toBe(401);
  });
});

describe('overrides and the request log', () => {
  it('replaces status and body, raw with its own content type', async () => {
    service.override('get', '/api/me', { status: 200, body: '<html>', contentType: 'text/html' });
    const response = await call('/api/me');
    expect(response.headers.get('content-type')).toBe('text/html');
    expect(await response.text()).toBe('<html>');

    service.override('GET', '/api/me', { status: 503 });
    expect((await call('/api/me', { headers: bearer() })).status).toBe(503);

    service.clearOverrides();
    expect((await call('/api/me', { headers: bearer() })).status).toBe(200);
  });

  it('delays the real answer when only a delay is given', async () => {
    service.override('GET', '/api/me', { delayMs: 20 });
    expect(await (await call('/api/me', { headers: bearer() })).json()).toEqual(USER);
  });

  it('answers routes it does not know yet', async () => {
    service.override('GET', '/api/files', { status: 200, body: { content: 'x' } });
    expect(await (await call('/api/files?path=a')).json()).toEqual({ content: 'x' });
    expect((await call('/api/nowhere')).status).toBe(404);
  });

  it('logs every request under /api/ in order, and no page request', async () => {
    await call('/app');
    await call('/api/files?path=a%2Fb.ts', { headers: { 'x-probe': '1' } });
    await call('/api/complete', { method: 'POST', headers: JSON_TYPE, body: '{"prefix":""}' });
    expect(service.requests.map(({ method, path: p, query, body }) => ({ method, path: p, query, body }))).toEqual([
      { method: 'GET', path: '/api/files', query: 'path=a%2Fb.ts', body: '' },
      { method: 'POST', path: '/api/complete', query: '', body: '{"prefix":""}' },
    ]);
    expect(service.requests[0].headers['x-probe']).toBe('1');
  });
});

describe('cross-origin calls', () => {
  it("answers the shell's preflight with the Authorization header allowed", async () => {
    const response = await call('/api/ai/config', {
      method: 'OPTIONS',
      headers: {
        origin: 'app://localhost',
        'access-control-request-method': 'PUT',
        'access-control-request-headers': 'authorization, content-type',
      },
    });
    expect(response.status).toBe(204);
    expect(response.headers.get('access-control-allow-origin')).toBe('app://localhost');
    expect(response.headers.get('access-control-allow-methods')).toContain('PUT');
    expect(response.headers.get('access-control-allow-headers')?.toLowerCase()).toContain('authorization');
  });

  it.each([
    ['app://localhost', 'app://localhost'],
    ['https://elsewhere.example', null],
  ])('answers a request from %s with allow-origin %s', async (origin, allowed) => {
    const response = await call('/api/me', { headers: { origin, ...bearer() } });
    expect(response.headers.get('access-control-allow-origin')).toBe(allowed);
  });
});

describe('static files', () => {
  it.each([
    ['/assets/main.js', 'export {};', 'text/javascript'],
    ['/', '<!doctype html><title>app</title>', 'text/html'],
    ['/app', '<!doctype html><title>app</title>', 'text/html'],
    ['/assets/missing.js', '<!doctype html><title>app</title>', 'text/html'],
  ])('%s answers its file or the app', async (pathname, body, type) => {
    const response = await call(pathname);
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toContain(type);
    expect(await response.text()).toBe(body);
  });

  it.each(['/../secret.txt', '/%2e%2e/secret.txt', '/assets/..%2f..%2fsecret.txt'])(
    'never leaves the app folder for %s',
    async (rawPath) => {
      const { body } = await rawGet(rawPath);
      expect(body).not.toContain('outside the app');
    },
  );
});
