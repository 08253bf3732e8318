// A signed-in user who chose the local model server, also from the settings drawer, gets its answer
// as ghost text in the real window.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService } from '../../servers/hostedService.mjs';
import { DEFAULT_MODEL_RESPONSE, startModelServer } from '../../servers/modelServer.mjs';
import { Keys, reloadPage, useHost, type Element, type Session } from './webdriver';

async function until(condition: () => boolean, what: string, timeoutMs = 15_000): Promise<void> {
  for (const deadline = Date.now() + timeoutMs; !condition(); await new Promise((r) => setTimeout(r, 50))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}

const servicePort = Number(process.env.TOVREN_TEST_SERVICE_PORT ?? 27917);

function button(session: Session, text: string): Promise<Element> {
  return session.waitFor<Element>(
    `return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)} || b.title === ${JSON.stringify(text)}) || null`,
    `the button "${text}"`,
  );
}

function field(session: Session, label: string): Promise<Element> {
  return session.waitFor<Element>(
    `const l = [...document.querySelectorAll('.tv-settings label')].find((l) => l.textContent.startsWith(${JSON.stringify(label)}));
     return l ? l.querySelector('input, select') : null`,
    `the field "${label}"`,
  );
}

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
    await reloadPage(session, 'localStorage.setItem("tovren.native.token", arguments[0])', [token]);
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

  it('saves the local model server from the settings drawer, trimmed, and the next edit shows its answer', async () => {
    service.requests.length = 0;
    model.requests.length = 0;
    const token = service.createSession({ name: 'Ada', email: 'ada@example.test', avatar_url: null });
    const { session } = host();
    await reloadPage(session, 'localStorage.setItem("tovren.native.token", arguments[0])', [token]);
    await session.find('.cm-content');

    await session.click(await session.find('.tv-rail-item[title="settings"]'));
    await session.waitFor('return document.querySelector(".tv-settings .tv-settings-account") !== null', 'the account card');
    // The stored settings replace the form when their load ends, so the choice is made after it.
    await session.waitFor(
      'return performance.getEntriesByType("resource").some((e) => e.name.endsWith("/api/ai/config"))',
      'the prediction settings to load',
    );
    // Typed into the closed list, as a keyboard user picks an entry: a click would open the list's own
    // pop-up window, which is not part of the page.
    await session.sendKeys(await field(session, 'Provider'), 'Ollama');
    await field(session, 'Server URL');
    await session.sendKeys(await field(session, 'Server URL'), `  ${model.url}  `);
    await session.sendKeys(await field(session, 'Model'), ' qwen2.5-coder:1.5b ');
    await session.click(await button(session, 'Save'));
    await button(session, 'Saved ✓');
    const saves = service.requests.filter((r) => r.method === 'PUT' && r.path === '/api/ai/config');
    expect(saves.map((r) => r.body)).toEqual([`{"provider":"ollama","model":"qwen2.5-coder:1.5b","ollamaUrl":"${model.url}"}`]);

    // Escape leaves the drawer open; its close button shuts it.
    await session.pressKeys(Keys.Escape);
    expect(await session.execute('return document.querySelector(".tv-settings") !== null')).toBe(true);
    await session.click(await button(session, 'Close settings'));
    await session.waitFor('return document.querySelector(".tv-settings") === null', 'the drawer to close');

    await session.click(await session.find('.cm-content'));
    await session.chord(Keys.Control, Keys.End);
    await session.type('\nconst answer =');
    const ghost = await session.waitFor<string>(
      'const g = document.querySelector(".cm-tovren-ghost-text"); return g && g.textContent',
      'the ghost text',
    );
    expect(ghost).toBe(DEFAULT_MODEL_RESPONSE);
    const generate = model.requests.filter((r) => r.path === '/api/generate');
    expect(generate.length).toBeGreaterThan(0);
    // The user's own server gets neither the session token nor cookies.
    for (const request of generate) expect([request.headers.authorization, request.headers.cookie]).toEqual([undefined, undefined]);
  });
});
