// The save pipeline in the real window, signed in with a session of the stand-in service: an
// edit of a file in a folder opened from disk reaches the file on disk and the cloud copy, without
// an explicit save.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService } from '../../servers/hostedService.mjs';
import { Keys, until, reloadPage, useHost } from './webdriver';

const servicePort = Number(process.env.TOVREN_TEST_SERVICE_PORT ?? 47917);

describe('an edit in the desktop window, signed in', () => {
  const outside = mkdtempSync(join(tmpdir(), 'tovren-save-'));
  const proj = join(outside, 'proj');
  const file = join(proj, 'notes.md');
  const answers = join(outside, 'dialog-answers.json');
  mkdirSync(proj);
  writeFileSync(file, '# Notes\n');
  writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }]));

  let service: Awaited<ReturnType<typeof startHostedService>>;
  beforeAll(async () => {
    service = await startHostedService({ port: servicePort });
  });
  afterAll(async () => {
    await service?.close();
    rmSync(outside, { recursive: true, force: true });
  });
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });

  it('reaches the file on disk and the cloud copy', async () => {
    const token = service.createSession({ name: 'Ada', email: 'ada@example.test', avatar_url: null });
    const { session } = host();
    await reloadPage(session, 'localStorage.setItem("tovren.native.token", arguments[0])', [token]);
    await session.waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
    await session.click(await session.find('[aria-label=Explorer] [title="Open folder"]'));
    await session.waitFor('return document.querySelector(".tv-folder-name")?.textContent === "PROJ"', 'the opened folder');
    await session.execute(
      '[...document.querySelectorAll("section[aria-label=\'Opened folder\'] [data-path]")].find((r) => r.querySelector(".tv-row-label")?.textContent === "notes.md").click()',
    );
    await session.waitFor('return document.querySelector(".cm-content")?.textContent === "# Notes"', 'the opened file');
    // A click in the editor before the markdown toolbar has come can lose the focus again.
    await session.waitFor('return document.querySelector(".cm-md-toolbar button")', 'the toolbar buttons');

    await session.click(await session.find('.cm-content > .cm-line:first-child'));
    await session.pressKeys(Keys.End);
    await session.type('\nWritten everywhere.');
    const expected = '# Notes\nWritten everywhere.\n';
    await until(() => readFileSync(file, 'utf8') === expected, 'the edit on disk');
    await until(() => service.account(token).files.get(file)?.content === expected, 'the cloud copy');
    expect(service.account(token).files.get(file)).toMatchObject({ content: expected, language: 'markdown' });
    // The unsaved mark stays: only an explicit save clears it.
    expect(await session.execute('return !!document.querySelector("[role=tab][aria-selected=true] [title=\'Unsaved changes\']")')).toBe(true);
  });
});
