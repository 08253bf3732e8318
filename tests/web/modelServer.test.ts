// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_MODEL_RESPONSE, generateRequestFault, startModelServer } from '../servers/modelServer.mjs';

type ModelServer = Awaited<ReturnType<typeof startModelServer>>;

const GOOD = { model: 'qwen', prompt: 'p', stream: false, options: { num_predict: 64, stop: ['\n\n'] } };

let server: ModelServer;

beforeAll(async () => {
  server = await startModelServer();
});
afterAll(() => server.close());
afterEach(() => {
  server.setReply({ response: DEFAULT_MODEL_RESPONSE });
  server.requests.length = 0;
});

const generate = (body: unknown, headers: Record<string, string> = { 'content-type': 'application/json' }) =>
  fetch(`${server.url}/api/generate`, { method: 'POST', headers, body: JSON.stringify(body) });

describe('generate request check', () => {
  it('accepts the body the editor sends', () => {
    expect(generateRequestFault(GOOD)).toBeNull();
  });

  it.each([
    ['keys in another order', { prompt: 'p', model: 'qwen', stream: false, options: GOOD.options }],
    ['an extra key', { ...GOOD, system: 's' }],
    ['an empty model', { ...GOOD, model: '' }],
    ['streaming', { ...GOOD, stream: true }],
    ['another token limit', { ...GOOD, options: { num_predict: 128, stop: ['\n\n'] } }],
    ['another stop list', { ...GOOD, options: { num_predict: 64, stop: ['\n'] } }],
    ['options in another order', { ...GOOD, options: { stop: ['\n\n'], num_predict: 64 } }],
    ['no object', ['qwen']],
  ])('refuses %s', (_label, body) => {
    expect(generateRequestFault(body)).toEqual(expect.any(String));
  });
});

describe('model server', () => {
  it('answers an Ollama generate reply', async () => {
    const response = await generate(GOOD);
    expect(response.status).toBe(200);
    expect(await response.json()).toMatchObject({ model: 'qwen', response: DEFAULT_MODEL_RESPONSE, done: true });
    expect(server.requests.map((r) => [r.method, r.path, JSON.parse(r.body)])).toEqual([
      ['POST', '/api/generate', GOOD],
    ]);
  });

  it.each([
    ['a wrong body', { ...GOOD, stream: true }, { 'content-type': 'application/json' }, 400],
    ['no JSON content type', GOOD, { 'content-type': 'text/plain' }, 400],
  ])('answers %s with %i', async (_label, body, headers, status) => {
    expect((await generate(body, headers)).status).toBe(status);
  });

  it('answers as the test asks: a given response, a failure, a delay', async () => {
    server.setReply({ response: 'x + 1' });
    expect(await (await generate(GOOD)).json()).toMatchObject({ response: 'x + 1' });
    server.setReply({ status: 500 });
    expect((await generate(GOOD)).status).toBe(500);
    server.setReply({ response: 'late', delayMs: 20 });
    expect(await (await generate(GOOD)).json()).toMatchObject({ response: 'late' });
  });

  it.each([
    ['app://localhost', 'app://localhost'],
    ['http://localhost:5173', 'http://localhost:5173'],
    ['https://elsewhere.example', null],
  ])('answers a preflight from %s with allow-origin %s', async (origin, allowed) => {
    const response = await fetch(`${server.url}/api/generate`, {
      method: 'OPTIONS',
      headers: { origin, 'access-control-request-method': 'POST', 'access-control-request-headers': 'content-type' },
    });
    expect(response.headers.get('access-control-allow-origin')).toBe(allowed);
  });
});
