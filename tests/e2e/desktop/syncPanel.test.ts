// The Sync panel in the real window: a signed-out user meets the sign-in card, and a question the
// shell's own dialog answers with no sends nothing. The dialogs are answered by the test build's
// scripted answers.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService } from '../../servers/hostedService.mjs';
import { reloadPage, useHost } from './webdriver';

const servicePort = Number(process.env.TOVREN_TEST_SERVICE_PORT ?? 27917);
const outside = mkdtempSync(join(tmpdir(), 'tovren-sync-'));
const answersFile = join(outside, 'dialog-answers.json');
writeFileSync(answersFile, JSON.stringify([{ kind: 'confirm', answer: false }]));

afterAll(() => rmSync(outside, { recursive: true, force: true }));

describe('the Sync panel in the desktop window', () => {
  let service: Awaited<ReturnType<typeof startHostedService>>;
  beforeAll(async () => {
    service = await startHostedService({ port: servicePort });
  });
  afterAll(() => service?.close());
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answersFile } });
  const session = () => host().session;
  const text = (selector: string) =>
    session().execute<string | null>('return document.querySelector(arguments[0])?.textContent ?? null', [selector]);
  const pressButton = (label: string) =>
    session().execute(
      'const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0]); b.click()',
      [label],
    );

  it('signed out, the panel is the sign-in card alone', async () => {
    await session().click(await session().find('[aria-label="cloud"]'));
    await session().waitFor('return document.querySelector(".tv-sync-signin-title")', 'the sign-in card');
    expect(await text('.tv-sync-signin-title')).toBe('Sign in to Tovren');
    expect(await session().execute('return document.querySelector(".tv-sync-page")')).toBeNull();
  });

  it('answering no to Pull sends no pull request', async () => {
    const token = service.createSession({ name: 'Ada', email: 'ada@example.test', avatar_url: null });
    Object.assign(service.account(token).github, { connected: true, repo: { owner: 'octo', name: 'notes', branch: 'main' } });
    await reloadPage(session(), 'localStorage.setItem("tovren.native.token", arguments[0])', [token]);
    await session().waitFor('return document.querySelector("[aria-label=cloud]")', 'the activity rail');
    await session().click(await session().find('[aria-label="cloud"]'));
    await session().waitFor(
      'return [...document.querySelectorAll("button")].some((b) => b.textContent === "Pull" && !b.disabled)',
      'the connected GitHub card',
    );
    // The shell's confirm answers later; the page notes each answer as it arrives.
    await session().execute(
      'const ask = window.confirm; window.answered = []; window.confirm = (q) => Promise.resolve(ask(q)).then((a) => (window.answered.push(a), a));',
    );
    await pressButton('Pull');
    await session().waitFor('return window.answered.length === 1', 'the answer to the pull question');
    expect(await session().execute('return window.answered')).toEqual([false]);
    // A push asks nothing; once its answer shows, a pull started by the no would have been sent.
    await pressButton('Sync now');
    await session().waitFor('return document.querySelector(".tv-sync-message")?.textContent.startsWith("Pushed · ")', 'the push');
    const github = service.requests.filter((r) => r.path.startsWith('/api/github/') && r.method === 'POST').map((r) => r.path);
    expect(github).toEqual(['/api/github/push']);
  });
});
