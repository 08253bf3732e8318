// @vitest-environment node
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { HOSTED_COMPLETION, SESSION_COOKIE, startHostedService } from '../servers/hostedService.mjs';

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
