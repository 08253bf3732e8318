// @vitest-environment node
// The prediction dispatcher in a shell, against the stand-in hosted service and model server.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PredictionConfigUpdate, PredictionRequest } from '../../web/editor/prediction';
import { HOSTED_COMPLETION, startHostedService } from '../servers/hostedService.mjs';
import { startModelServer } from '../servers/modelServer.mjs';
import { MemoryStorage } from './memoryStorage';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));
vi.mock('../../web/editor/heuristics', () => ({
  heuristicComplete: ({ prefix }: PredictionRequest) => `heuristic(${prefix.length})`,
}));

type Service = Awaited<ReturnType<typeof startHostedService>>;
type ModelServer = Awaited<ReturnType<typeof startModelServer>>;

const USER = { name: 'Ada', email: 'ada@example.com', avatar_url: null };
const REQUEST: PredictionRequest = { prefix: 'const total = ', suffix: '\nexport {};', language: 'typescript' };
const HEURISTIC = `heuristic(${REQUEST.prefix.length})`;

let service: Service;
let model: ModelServer;
let client: typeof import('../../web/account/service');
let dispatcher: typeof import('../../web/editor/prediction');
let token: string;

const requestsTo = (server: Service | ModelServer, path: string) => server.requests.filter((r) => r.path === path);

/** Stores settings on the service side, as an earlier run of the program would have. */
async function storeSettings(update: PredictionConfigUpdate) {
  const response = await fetch(`${service.url}/api/ai/config`, {
    method: 'PUT',
    headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: JSON.stringify(update),
  });
  expect(response.ok).toBe(true);
  service.requests.length = 0;
}

/** A signed-in run whose settings have been loaded. */
async function loadedRun(update: PredictionConfigUpdate) {
  await storeSettings(update);
  await dispatcher.loadPredictionConfig();
  service.requests.length = 0;
}

beforeAll(async () => {
  [service, model] = await Promise.all([startHostedService(), startModelServer()]);
});
afterAll(() => Promise.all([service.close(), model.close()]));

beforeEach(async () => {
  vi.stubEnv('VITE_TOVREN_SERVICE_BASE_URL', service.url);
  vi.stubGlobal('localStorage', new MemoryStorage());
  vi.resetModules();
  client = await import('../../web/account/service');
  dispatcher = await import('../../web/editor/prediction');
  token = service.createSession(USER);
  client.storeNativeToken(token);
  client.currentUser.value = USER;
});
afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  service.clearOverrides();
  service.requests.length = 0;
  model.setReply({ response: 'fromLocalModel()' });
  model.requests.length = 0;
});

describe('normalizePredictionConfig', () => {
  const DEFAULTS = { provider: 'local', model: '', ollamaUrl: '', hasKey: false };
  it.each([
    ['null', null, DEFAULTS],
    ['undefined', undefined, DEFAULTS],
    ['a text', 'ollama', DEFAULTS],
    ['an unknown provider', { provider: 'gemini', model: 'g' }, { ...DEFAULTS, model: 'g' }],
    ['hasKey as the text true', { provider: 'openai', hasKey: 'true' }, { ...DEFAULTS, provider: 'openai' }],
    ['fields of the wrong type', { provider: 'hosted', model: 4, ollamaUrl: {} }, { ...DEFAULTS, provider: 'hosted' }],
    [
      'a full answer',
      { provider: 'ollama', model: 'qwen', ollamaUrl: 'http://localhost:11434', hasKey: true, extra: 1 },
      { provider: 'ollama', model: 'qwen', ollamaUrl: 'http://localhost:11434', hasKey: true },
    ],
  ])('normalizes %s', (_label, value, expected) => {
    expect(dispatcher.normalizePredictionConfig(value)).toEqual(expected);
  });
});

describe('loading the settings', () => {
  it('answers the first request from the heuristics while the one load is in flight', async () => {
    await storeSettings({ provider: 'hosted' });
    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HEURISTIC);
    expect(requestsTo(service, '/api/complete')).toHaveLength(0);

    const [config] = await Promise.all([dispatcher.loadPredictionConfig(), dispatcher.loadPredictionConfig()]);
    expect(config.provider).toBe('hosted');
    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HOSTED_COMPLETION);
    expect(requestsTo(service, '/api/ai/config')).toHaveLength(1);
  });

  it('ends the session on 401, keeps the token and the defaults, and does not ask again', async () => {
    service.override('GET', '/api/ai/config', { status: 401, body: { error: 'unauthorized' } });
    expect(await dispatcher.loadPredictionConfig()).toEqual(dispatcher.DEFAULT_PREDICTION_CONFIG);
    expect(client.currentUser.value).toBeNull();
    expect(client.readNativeToken()).toBe(token);
    await dispatcher.loadPredictionConfig();
    expect(requestsTo(service, '/api/ai/config')).toHaveLength(1);
  });

  it.each([
    ['a server error', { status: 500, body: { error: 'down' } }],
    ['an answer that is not JSON', { status: 200, body: 'provider=hosted', contentType: 'text/plain' }],
  ])('keeps the settings and the session on %s', async (_label, override) => {
    service.override('GET', '/api/ai/config', override);
    expect(await dispatcher.loadPredictionConfig()).toEqual(dispatcher.DEFAULT_PREDICTION_CONFIG);
    expect(client.currentUser.value).toEqual(USER);
  });

  it('asks nothing in a signed-out shell, and loads the stored settings after a sign-in', async () => {
    await storeSettings({ provider: 'hosted' });
    client.storeNativeToken(null);
    expect(await dispatcher.loadPredictionConfig()).toEqual(dispatcher.DEFAULT_PREDICTION_CONFIG);
    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HEURISTIC);
    expect(await dispatcher.savePredictionConfig({ provider: 'ollama' })).toBeNull();
    expect(service.requests).toHaveLength(0);

    client.storeNativeToken(token);
    expect((await dispatcher.loadPredictionConfig()).provider).toBe('hosted');
  });

  it('lets a save made during the load stand', async () => {
    // The load answers what the service held before the save.
    const before = { provider: 'ollama', model: 'qwen', ollamaUrl: model.url, hasKey: false };
    service.override('GET', '/api/ai/config', { status: 200, body: before, delayMs: 300 });
    const load = dispatcher.loadPredictionConfig();
    await vi.waitFor(() => expect(requestsTo(service, '/api/ai/config')).toHaveLength(1));
    expect((await dispatcher.savePredictionConfig({ provider: 'hosted' }))?.provider).toBe('hosted');
    expect((await load).provider).toBe('hosted');
  });
});

describe('saving the settings', () => {
  it('sends the update in its field order and uses the saved provider at once', async () => {
    const update = { apiKey: 'sk-1', model: ' claude ', provider: 'anthropic' } as PredictionConfigUpdate;
    const saved = await dispatcher.savePredictionConfig(update);
    expect(saved).toEqual({ provider: 'anthropic', model: ' claude ', ollamaUrl: '', hasKey: true });
    expect(dispatcher.predictionConfig.value).toEqual(saved);
    const [put] = service.requests;
    expect(put.method).toBe('PUT');
    expect(put.headers['content-type']).toBe('application/json');
    expect(put.body).toBe('{"provider":"anthropic","model":" claude ","apiKey":"sk-1"}');

    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HOSTED_COMPLETION);
    expect(requestsTo(service, '/api/ai/config')).toHaveLength(1);
  });

  it.each([
    ['401', { status: 401, body: { error: 'unauthorized' } }, null],
    ['500', { status: 500, body: { error: 'down' } }, USER],
    ['an answer that is not JSON', { status: 200, body: 'saved', contentType: 'text/plain' }, USER],
  ])('answers null on %s', async (_label, override, userAfter) => {
    service.override('PUT', '/api/ai/config', override);
    expect(await dispatcher.savePredictionConfig({ provider: 'hosted' })).toBeNull();
    expect(dispatcher.predictionConfig.value).toEqual(dispatcher.DEFAULT_PREDICTION_CONFIG);
    expect(client.currentUser.value).toEqual(userAfter);
  });
});

describe('hosted completion', () => {
  it('sends prefix, suffix and language in this order and answers the text unchanged', async () => {
    await loadedRun({ provider: 'openai', model: 'gpt' });
    service.override('POST', '/api/complete', { status: 200, body: { text: '  42;\n\n' } });
    expect(await dispatcher.requestPrediction(REQUEST)).toBe('  42;\n\n');
    const [post] = requestsTo(service, '/api/complete');
    expect(post.body).toBe(JSON.stringify({ prefix: REQUEST.prefix, suffix: REQUEST.suffix, language: 'typescript' }));
    expect(post.headers.authorization).toBe(`Bearer ${token}`);
  });

  it.each([
    ['a blank text', { status: 200, body: { text: ' \n\t ' } }],
    ['no text', { status: 200, body: { text: 7 } }],
    ['401', { status: 401, body: { error: 'unauthorized' } }],
    ['500', { status: 500, body: { error: 'down' } }],
    ['an answer that is not JSON', { status: 200, body: 'text', contentType: 'text/plain' }],
  ])('falls back to the heuristics on %s and keeps the session', async (_label, override) => {
    await loadedRun({ provider: 'hosted' });
    service.override('POST', '/api/complete', override);
    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HEURISTIC);
    expect(client.currentUser.value).toEqual(USER);
  });

  it('aborts a request that a newer one overtakes; the older answers nothing', async () => {
    await loadedRun({ provider: 'hosted' });
    service.override('POST', '/api/complete', { delayMs: 60_000 });
    const first = dispatcher.requestPrediction(REQUEST);
    await vi.waitFor(() => expect(requestsTo(service, '/api/complete')).toHaveLength(1));
    service.clearOverrides();
    const second = dispatcher.requestPrediction({ ...REQUEST, prefix: 'let x = ' });
    expect(await first).toBe('');
    expect(await second).toBe(HOSTED_COMPLETION);
  });

  it('lets a request in flight finish when a "local" request comes', async () => {
    await loadedRun({ provider: 'hosted' });
    service.override('POST', '/api/complete', { delayMs: 200 });
    const remote = dispatcher.requestPrediction(REQUEST);
    await vi.waitFor(() => expect(requestsTo(service, '/api/complete')).toHaveLength(1));
    await dispatcher.savePredictionConfig({ provider: 'local' });
    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HEURISTIC);
    expect(await remote).toBe(HOSTED_COMPLETION);
  });
});

describe('local model server', () => {
  it.each(['', '/', '///'])('asks <url>%s/api/generate with the prompt and cleans the answer', async (slashes) => {
    await loadedRun({ provider: 'ollama', model: 'qwen2.5-coder', ollamaUrl: model.url + slashes });
    model.setReply({ response: '```ts\n42;\n```  \n' });
    expect(await dispatcher.requestPrediction(REQUEST)).toBe('42;');
    const [generate] = model.requests;
    expect(generate.path).toBe('/api/generate');
    expect(JSON.parse(generate.body)).toMatchObject({
      model: 'qwen2.5-coder',
      prompt: (await import('../../web/editor/ollama')).buildCompletionPrompt(REQUEST),
    });
    expect(generate.headers.authorization).toBeUndefined();
    expect(generate.headers.cookie).toBeUndefined();
  });

  it.each([
    ['an empty model', { model: '', ollamaUrl: 'MODEL' }],
    ['an empty address', { model: 'qwen', ollamaUrl: '' }],
    ['an address of slashes only', { model: 'qwen', ollamaUrl: '//' }],
  ])('answers the heuristics without a request for %s', async (_label, settings) => {
    await loadedRun({ provider: 'ollama', ...settings, ollamaUrl: settings.ollamaUrl.replace('MODEL', model.url) });
    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HEURISTIC);
    expect(model.requests).toHaveLength(0);
  });

  it.each([
    ['a failure status', { status: 500 }],
    ['an answer of white space only', { response: '  \n \n' }],
    ['an answer without response', { body: { done: true } }],
  ])('falls back to the heuristics on %s', async (_label, reply) => {
    await loadedRun({ provider: 'ollama', model: 'qwen', ollamaUrl: model.url });
    model.setReply(reply);
    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HEURISTIC);
  });

  it('falls back to the heuristics when no server listens', async () => {
    await loadedRun({ provider: 'ollama', model: 'qwen', ollamaUrl: 'http://127.0.0.1:9' });
    expect(await dispatcher.requestPrediction(REQUEST)).toBe(HEURISTIC);
  });
});
