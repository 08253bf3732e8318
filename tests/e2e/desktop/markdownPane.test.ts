// A markdown file in the desktop window: opened from disk, it gets the toolbar and its rendering
// beside the editor; the toolbar edits the text, and a link in the rendering opens in the default
// browser exactly once while the window stays where it is.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Keys, until, useHost } from './webdriver';
import { installStandInBrowser } from './standInBrowser';

const outside = mkdtempSync(join(tmpdir(), 'tovren-markdown-'));
const notes = join(outside, 'notes.md');
const answersFile = join(outside, 'dialog-answers.json');
writeFileSync(notes, '# Notes\n\nSee [the site](https://example.test/page) and [a note](other.md).\n\nplain words here\n');
writeFileSync(answersFile, JSON.stringify([{ kind: 'open', answer: notes }]));

afterAll(() => rmSync(outside, { recursive: true, force: true }));

/** For looking at the window by eye: saved only where TOVREN_SCREENSHOT_DIR names a folder. */
function keepScreenshot(name: string, png: string): void {
  const folder = process.env.TOVREN_SCREENSHOT_DIR;
  if (folder) writeFileSync(join(folder, `${name}.png`), Buffer.from(png, 'base64'));
}

describe('a markdown file in the desktop window', () => {
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answersFile } });
  const session = () => host().session;
  let openedUrls: () => string[];

  beforeAll(() => {
    // A stand-in browser, the default handler of web links for this HOME, that notes each URL.
    openedUrls = installStandInBrowser(host().home);
  });

  it('opens with the toolbar and its rendering beside the editor, without the hint', async () => {
    await session().waitFor('return document.querySelector(".cm-content")', 'the editor');
    await session().chord(Keys.Control, 'o');
    await session().waitFor('return document.querySelector(".tv-preview-side .md-body h1")?.textContent === "Notes"', 'the preview');
    // The toolbar's buttons load on first use, beside the renderer.
    await session().waitFor('return document.querySelector(".cm-md-toolbar button")', 'the toolbar buttons');
    expect(await session().execute('return document.querySelectorAll(".cm-md-toolbar button").length')).toBe(10);
    expect(await session().execute('return document.querySelector(".tv-hint")')).toBeNull();
    expect(await session().execute('return document.querySelector(".tv-silhouette")')).toBeNull();
  });

  it('wraps the selected line from the toolbar, and the rendering follows', async () => {
    await session().click(await session().find('.cm-content > .cm-line:nth-child(5)'));
    await session().pressKeys(Keys.End);
    await session().chord(Keys.Shift, Keys.Home);
    await session().click(await session().find('.cm-md-toolbar button[title="Bold"]'));
    await session().waitFor(
      'return document.querySelector(".tv-preview-side strong")?.textContent === "plain words here"',
      'the bold words in the rendering',
    );
    expect(await session().execute('return document.querySelectorAll(".cm-content > .cm-line")[4].textContent')).toBe(
      '**plain words here**',
    );
    keepScreenshot('desktop-markdown', await session().screenshot());
  });

  it('opens a web link in the default browser once per click, also where the shell would open it, and never in the window', async () => {
    const page = await session().currentUrl();
    const link = await session().find('.tv-preview-side a[href^="https:"]');
    await session().click(link);
    await until(() => openedUrls().length === 1, 'the browser to open the link');
    // A Ctrl+click is what the shell's own link script acts on; the preview has taken it already.
    await session().execute(
      "arguments[0].dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ctrlKey: true, button: 0 }))",
      [link],
    );
    await session().click(await session().find('.tv-preview-side a[href="other.md"]'));
    // Asked for after both clicks: once it and the second click's link are noted, a second opening
    // of either click would have been handed to the browser too.
    await session().executeAsync(
      "const done = arguments[arguments.length - 1]; window.__TOVREN_INTERNALS__.invoke('plugin:opener|open_url', { url: 'https://example.test/marker' }).then(done, done);",
    );
    await until(() => openedUrls().includes('https://example.test/marker') && openedUrls().length >= 3, 'the marker');
    expect(openedUrls().filter((url) => url !== 'https://example.test/marker')).toEqual([
      'https://example.test/page',
      'https://example.test/page',
    ]);
    expect(await session().currentUrl()).toBe(page);
  });
});
