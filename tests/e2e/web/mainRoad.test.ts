// The main road in the hosted web build: a signed-in user types in the sample file, takes the
// ghost text and the jump hint with Tab, uses the global shortcuts, and switches tabs. The steps
// run in order on one page, as a user would take them.
import { beforeAll, describe, expect, it } from 'vitest';
import { useSignedInPage } from './browser';

const page = useSignedInPage();

beforeAll(async () => {
  // Registered after the pane's own listener, so it sees what the pane did with each shortcut.
  await page().evaluate(() => {
    const seen: [string, boolean][] = [];
    (window as unknown as { shortcuts: typeof seen }).shortcuts = seen;
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey) seen.push([event.key, event.defaultPrevented]);
    });
  });
});

const GHOST = '.cm-tovren-ghost-text';
const JUMP_HINT = '.cm-tovren-jump-hint';

const lineText = (line: number) => page().locator('.cm-line').nth(line - 1).innerText();
const editorText = () => page().locator('.cm-content').innerText();
const status = (selector: string) => page().locator(`.tv-status ${selector}`).innerText();
const tab = (label: string) => page().getByRole('tab').filter({ hasText: label });
const tabLabels = () => page().locator('[role="tab"] .tv-tab-label').allInnerTexts();
const unsavedDot = (label: string) => tab(label).locator('[title="Unsaved changes"]');
const lastShortcut = () => page().evaluate(() => (window as unknown as { shortcuts: [string, boolean][] }).shortcuts.at(-1));

/** Puts the caret at the end of a line by clicking the line and pressing End. */
async function caretAtEndOf(line: number): Promise<void> {
  await page().locator('.cm-line').nth(line - 1).click();
  await page().keyboard.press('End');
}

describe('main road', () => {
  it('opens the sample file with its language in the status bar', async () => {
    expect(await tabLabels()).toEqual(['predict.ts']);
    expect(await lineText(4)).toBe('export class Predictor {');
    expect(await status('.tv-lang-trigger')).toBe('TS · auto');
    expect((await page().locator('.tv-hint').innerText()).split(/\s+/).join(' ')).toBe('● Tovren predicts Tab to accept');
  });

  it('shows ghost text for a new line and inserts it on Tab', async () => {
    await caretAtEndOf(8);
    await page().keyboard.press('Enter');
    await page().keyboard.type('let total');
    await expect(page().locator(GHOST).innerText()).resolves.toBe(' = ');
    await page().keyboard.press('Tab');
    expect((await lineText(9)).trim()).toBe('let total =');
    expect(await page().locator(GHOST).count()).toBe(0);
    await expect(unsavedDot('predict.ts').count()).resolves.toBe(1);
  });

  it('then marks the next empty pair and Tab jumps into it', async () => {
    await page().waitForSelector(JUMP_HINT);
    await page().keyboard.press('Tab');
    expect(await lineText(14)).toBe('  warm() { this.#model.preload(); }');
    expect(await status('.tv-caret')).toBe('Ln 14, Col 8');
    expect(await page().locator(JUMP_HINT).count()).toBe(0);
  });

  it('dismisses a suggestion with Escape and keeps the text', async () => {
    await caretAtEndOf(9);
    await page().keyboard.press('Enter');
    await page().keyboard.type('console.');
    await page().waitForSelector(GHOST);
    expect(await page().locator(GHOST).innerText()).toBe('log()');
    await page().keyboard.press('Escape');
    expect(await page().locator(GHOST).count()).toBe(0);
    const line = await lineText(10);
    expect(line.trim()).toBe('console.');
    expect(await status('.tv-caret')).toBe(`Ln 10, Col ${line.length + 1}`);
  });

  it('Ctrl+K opens the command palette and closes it again', async () => {
    await page().keyboard.press('Control+k');
    await page().getByRole('dialog', { name: 'Command palette' }).waitFor();
    expect(await lastShortcut()).toEqual(['k', true]);
    await page().keyboard.press('Control+k');
    expect(await page().getByRole('dialog', { name: 'Command palette' }).count()).toBe(0);
  });

  it.each([
    ['Control+s', 's'],
    ['Control+Shift+S', 'S'],
    ['Control+o', 'o'],
  ])('%s keeps the key from the browser; with no file to write or pick, nothing changes', async (keys, key) => {
    await page().keyboard.press(keys);
    expect(await lastShortcut()).toEqual([key, true]);
    expect(await tabLabels()).toEqual(['predict.ts']);
    await expect(unsavedDot('predict.ts').count()).resolves.toBe(1);
  });

  it('Ctrl+N opens a new untitled tab with a fresh editor', async () => {
    await page().keyboard.press('Control+n');
    expect(await lastShortcut()).toEqual(['n', true]);
    expect(await tabLabels()).toEqual(['predict.ts', 'untitled-1']);
    await expect(tab('untitled-1').getAttribute('aria-selected')).resolves.toBe('true');
    expect(await editorText()).toBe('\n');
    expect(await status('.tv-lang-trigger')).toBe('Text · auto');
  });

  it('keeps what was typed 100 ms before a tab switch', async () => {
    await page().keyboard.type('hello');
    await page().waitForTimeout(100);
    await tab('predict.ts').click();
    expect(await status('.tv-lang-trigger')).toBe('TS · auto');
    await tab('untitled-1').click();
    expect(await editorText()).toBe('hello');

    await caretAtEndOf(1);
    await page().keyboard.type(' world');
    await page().waitForTimeout(100);
    await tab('predict.ts').click();
    expect((await lineText(10)).trim()).toBe('console.');
    await tab('untitled-1').click();
    expect(await editorText()).toBe('hello world');
  });
});
