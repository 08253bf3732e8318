// A signed-in user who chose the local model server gets its answer as ghost text in the real window.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService } from '../../servers/hostedService.mjs';
import { DEFAULT_MODEL_RESPONSE, startModelServer } from '../../servers/modelServer.mjs';
import { Keys, useHost, waitForPage } from './webdriver';

async function until(condition: () => boolean, what: string, timeoutMs = 15_000): Promise<void> {
  for (const deadline = Date.now() + timeoutMs; !condition(); await new Promise((r) => setTimeout(r, 50))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}

const servicePort = Number(process.env.TOVREN_TEST_SERVICE_PORT ?? 47917);

describe('prediction through the local model server', () => {
  let service: Awaited<ReturnType<typeof startHostedService>>;
  let model: Awaited<ReturnType<typeof startModelServer>>;
  beforeAll(async () => {
    service = await startHostedService({ port: servicePort });
    model = await startModelServer();
  });
  afterAll(async () => {
    await service?.close();
    await model?.close();
  });
  const host = useHost();

  it('sends the request from the web view to the loopback model server and shows its answer', async () => {
    const token = service.createSession({ name: 'Ada', email: 'ada@example.test', avatar_url: null });
    const saved = await fetch(`${service.url}/api/ai/config`, {
      method: 'PUT',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
      body: JSON.stringify({ provider: 'ollama', model: 'qwen2.5-coder:1.5b', ollamaUrl: `${model.url}///` }),
    });
    expect(saved.status).toBe(200);

    const { session } = host();
    await session.execute('localStorage.setItem("tovren.native.token", arguments[0]); location.reload()', [token]);
    await waitForPage(session);
    const content = await session.find('.cm-content');
    await session.click(content);
    await session.chord(Keys.Control, Keys.End);
    // The first prediction of a run starts the settings load and is answered offline.
    await session.type('\nconst answer =');
    const settingsLoaded = () => service.requests.some((r) => r.method === 'GET' && r.path === '/api/ai/config');
    await until(settingsLoaded, 'the prediction settings to be asked for');
    // Once the page has taken the settings in, the next edit asks the model server. Until then an
    // edit is answered offline, so the space is typed again until the server is asked.
    const asked = () => model.requests.some((r) => r.path === '/api/generate');
    await session.type(' ');
    for (const deadline = Date.now() + 15_000; !(await until(asked, 'the model server', 1_000).then(() => true, () => false)); ) {
      if (Date.now() > deadline) throw new Error('timed out waiting for the model server to be asked');
      await session.pressKeys(Keys.Backspace, ' ');
    }

    const ghost = await session.waitFor<string>(
      'const g = document.querySelector(".cm-tovren-ghost-text"); return g && g.textContent',
      'the ghost text',
    );
    expect(ghost).toBe(DEFAULT_MODEL_RESPONSE);
    const generate = model.requests.filter((r) => r.path === '/api/generate');
    expect(generate.length).toBeGreaterThan(0);
    expect(JSON.parse(generate.at(-1)!.body).prompt).toContain('const answer = ');

    await session.pressKeys(Keys.Tab);
    const line = await session.execute<string>(
      'const lines = document.querySelectorAll(".cm-line"); return lines[lines.length - 1].textContent',
    );
    expect(line).toBe(`const answer = ${DEFAULT_MODEL_RESPONSE}`);
  });
});
