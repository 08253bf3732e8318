// Files and folders in the desktop window: a folder is opened, its files are opened, edited,
// saved and saved elsewhere, renamed and deleted from the explorer. The dialogs are answered by
// the test build's scripted answers, in the order the steps ask them.
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { Keys, until, useHost, type Element } from './webdriver';

const outside = mkdtempSync(join(tmpdir(), 'tovren-explorer-'));
const proj = join(outside, 'proj');
const saveAsTarget = join(outside, 'elsewhere', 'copy.txt');
const answersFile = join(outside, 'dialog-answers.json');
const LATIN1 = Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]);

mkdirSync(proj);
mkdirSync(join(outside, 'elsewhere'));
writeFileSync(join(proj, 'a.txt'), 'alpha\n');
chmodSync(join(proj, 'a.txt'), 0o640);
writeFileSync(join(proj, 'b.txt'), 'beta\n');
writeFileSync(join(proj, 'c.txt'), 'gamma\n');
writeFileSync(join(proj, 'latin1.txt'), LATIN1);
mkdirSync(join(proj, 'sub'));
writeFileSync(
  answersFile,
  JSON.stringify([
    { kind: 'open', answer: proj },
    { kind: 'save', answer: saveAsTarget },
    { kind: 'confirm', answer: false },
    { kind: 'confirm', answer: true },
    { kind: 'confirm', answer: true },
  ]),
);

afterAll(() => rmSync(outside, { recursive: true, force: true }));

describe('explorer in the desktop window', () => {
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answersFile } });
  const session = () => host().session;
  const tabLabels = () =>
    session().execute<string[]>('return [...document.querySelectorAll("[role=tab] .tv-tab-label")].map((e) => e.textContent)');
  const labels = (section: string) =>
    session().execute<string[]>(
      'return [...document.querySelectorAll(`section[aria-label="${arguments[0]}"] .tv-row-label`)].map((e) => e.textContent)',
      [section],
    );
  const row = (section: string, name: string) =>
    session().execute<Element>(
      'return [...document.querySelectorAll(`section[aria-label="${arguments[0]}"] [data-path]`)].find((r) => r.querySelector(".tv-row-label")?.textContent === arguments[1])',
      [section, name],
    );
  // Hover buttons are see-through until the pointer is over the row; a script presses them.
  const pressInRow = (section: string, name: string, title: string) =>
    session().execute(
      'const r = [...document.querySelectorAll(`section[aria-label="${arguments[0]}"] [data-path]`)].find((r) => r.querySelector(".tv-row-label")?.textContent === arguments[1]); r.querySelector(`[title="${arguments[2]}"]`).click()',
      [section, name, title],
    );
  const editorText = () => session().execute<string>('return document.querySelector(".cm-content").textContent');
  const waitForTab = (label: string) =>
    session().waitFor(
      `return [...document.querySelectorAll("[role=tab] .tv-tab-label")].some((e) => e.textContent === ${JSON.stringify(label)})`,
      `the tab ${label}`,
    );

  it('opens the picked folder with its files only, sorted', async () => {
    await session().waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
    await session().click(await session().find('[aria-label=Explorer] [title="Open folder"]'));
    await session().waitFor('return document.querySelector(".tv-folder-name")?.textContent === "PROJ"', 'the opened folder');
    expect(await labels('Opened folder')).toEqual(['a.txt', 'b.txt', 'c.txt', 'latin1.txt']);
  });

  it('does not open a file that is not UTF-8, and leaves it as it was', async () => {
    await session().click(await row('Opened folder', 'latin1.txt'));
    await session().click(await row('Opened folder', 'a.txt'));
    await waitForTab('a.txt');
    expect(await tabLabels()).toEqual(['predict.ts', 'a.txt']);
    expect(readFileSync(join(proj, 'latin1.txt'))).toEqual(LATIN1);
  });

  it('saves an edit through the file and keeps its mode', async () => {
    expect(await editorText()).toBe('alpha');
    await session().click(await session().find('.cm-content > .cm-line:nth-child(1)'));
    await session().pressKeys(Keys.End);
    await session().type(' and more');
    await session().chord(Keys.Control, 's');
    const file = join(proj, 'a.txt');
    await until(() => readFileSync(file, 'utf8') === 'alpha and more\n', 'the saved text');
    expect(statSync(file).mode & 0o777).toBe(0o640);
  });

  it('saves as a new file outside the home folder through the dialog', async () => {
    await session().chord(Keys.Control, Keys.Shift, 's');
    await until(() => existsSync(saveAsTarget) && readFileSync(saveAsTarget, 'utf8') === 'alpha and more\n', 'the copy');
  });

  it('renames an entry in the workspace only, with its text', async () => {
    await pressInRow('Opened folder', 'b.txt', 'Rename');
    const field = await session().find('.tv-name-input');
    await session().execute('document.querySelector(".tv-name-input").value = ""');
    await session().sendKeys(field, `renamed.txt${Keys.Enter}`);
    await session().waitFor('return [...document.querySelectorAll(".tv-row-label")].some((e) => e.textContent === "renamed.txt")', 'the new name');
    expect(await labels('Opened folder')).toEqual(['a.txt', 'renamed.txt', 'c.txt', 'latin1.txt']);
    await session().click(await row('Opened folder', 'renamed.txt'));
    await waitForTab('renamed.txt');
    expect(await editorText()).toBe('beta');
    expect([existsSync(join(proj, 'b.txt')), existsSync(join(proj, 'renamed.txt'))]).toEqual([true, false]);
  });

  it('creates a new file from the header', async () => {
    await session().click(await session().find('[aria-label=Explorer] [title="New file (⌘N)"]'));
    await waitForTab('untitled-1');
    expect(await labels('Open')).toContain('untitled-1');
  });

  it('deletes a file only once the question is answered yes', async () => {
    // The shell's confirm answers later; the page notes each answer as it arrives.
    await session().execute(
      'const ask = window.confirm; window.answered = []; window.confirm = (q) => Promise.resolve(ask(q)).then((a) => (window.answered.push(a), a));',
    );
    await pressInRow('Opened folder', 'a.txt', 'Delete');
    await session().waitFor('return window.answered.length === 1', 'the first answer');
    expect([existsSync(join(proj, 'a.txt')), await tabLabels()]).toEqual([true, ['predict.ts', 'a.txt', 'renamed.txt', 'untitled-1']]);
    await pressInRow('Opened folder', 'a.txt', 'Delete');
    await until(() => !existsSync(join(proj, 'a.txt')), 'the deleted file');
    await session().waitFor('return ![...document.querySelectorAll("[role=tab] .tv-tab-label")].some((e) => e.textContent === "a.txt")', 'the closed tab');
    expect(await labels('Opened folder')).toEqual(['renamed.txt', 'c.txt', 'latin1.txt']);
  });

  it('deletes an entry that was never opened from the disk too', async () => {
    await pressInRow('Opened folder', 'c.txt', 'Delete');
    await until(() => !existsSync(join(proj, 'c.txt')), 'the deleted entry');
    expect(await labels('Opened folder')).toEqual(['renamed.txt', 'latin1.txt']);
    expect([existsSync(join(proj, 'b.txt')), readFileSync(join(proj, 'latin1.txt'))]).toEqual([true, LATIN1]);
  });

  it('never opened the file that is not UTF-8', async () => {
    expect(await tabLabels()).not.toContain('latin1.txt');
  });
});
