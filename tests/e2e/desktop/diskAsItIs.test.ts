// The disk as another program leaves it, in the desktop window: a file whose lines end in CR LF
// keeps them through a key and its save, the disk's text kept after an outside change is left
// byte for byte as the other program wrote it, and Ctrl+Z afterwards does not bring the old text
// back over it; a tab with nothing unsaved shows what `sed -i` left when it is pressed, and one
// with typing asks before its write; the file shown shows it when the window gets the focus back.
import { execFileSync, spawn } from 'node:child_process';
import { appendFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { answerBar } from './diskQuestionBar';
import { openFromFolder, savedAfterPause } from './openedFolder';
import { Keys, startHost, until, type Driver, type Element, type Session } from './webdriver';
import { hostWindow, managedWindows, useWindowManager } from './windowManager';

// What the page shows: the editor's lines, and the unsaved mark on the tab shown.
const EDITOR_TEXT = '[...document.querySelectorAll(".cm-content > .cm-line")].map((line) => line.textContent).join("\\n")';
const UNSAVED = '!!document.querySelector("[role=tab][aria-selected=true] [title=\'Unsaved changes\']")';

describe('the disk as another program leaves it, in the desktop window', () => {
  const root = mkdtempSync(join(tmpdir(), 'tovren-disk-'));
  afterAll(() => rmSync(root, { recursive: true, force: true }));
  let started: Driver | undefined;
  afterEach(() => started?.stop());

  /** A fresh folder holding notes.txt with `text` and other.txt, opened in a host, and notes.txt shown. */
  async function openNotes(name: string, text: string) {
    const proj = join(root, name);
    mkdirSync(proj);
    const file = join(proj, 'notes.txt');
    writeFileSync(file, text);
    writeFileSync(join(proj, 'other.txt'), 'other\n');
    const answers = join(root, `${name}.json`);
    writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }]));
    started = await startHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
    const { session } = started;
    await openFromFolder(session, 'notes.txt', text.split(/\r?\n/).join(''));
    return { session, file };
  }

  it('a CR LF file keeps its line ends; the disk kept after an outside change stays byte for byte, also after Ctrl+Z', async () => {
    const { session, file } = await openNotes('crlf', 'first line\r\nsecond line\r\n');
    await session.click(await session.find('.cm-content > .cm-line:first-child'));
    await session.pressKeys(Keys.End);
    await session.type('!');
    await savedAfterPause(session, file, 'first line!\nsecond line\n');
    await until(() => readFileSync(file, 'utf8') === 'first line!\r\nsecond line\r\n', 'the save with its CR LF line ends');

    // Another program adds a line; the next save asks, and the user keeps the disk's text.
    const outside = 'first line!\r\nsecond line\r\noutside\r\n';
    appendFileSync(file, 'outside\r\n');
    await session.type('?');
    await answerBar(session, "Keep the disk's text");
    await session.waitFor(`return ${EDITOR_TEXT} === "first line!\\nsecond line\\noutside\\n" && !${UNSAVED}`, "the editor to show the disk's text");
    expect(readFileSync(file, 'utf8')).toBe(outside);

    // Undo has nothing to bring back: the editor keeps the disk's text and nothing is unsaved.
    await session.chord(Keys.Control, 'z');
    expect(await session.execute(`return [${EDITOR_TEXT}, ${UNSAVED}]`)).toEqual(['first line!\nsecond line\noutside\n', false]);

    // The next key's save finds the disk as the other program left it, and keeps its line ends.
    await session.chord(Keys.Control, Keys.End);
    await session.type('x');
    await savedAfterPause(session, file, 'first line!\nsecond line\noutside\nx');
    await until(() => readFileSync(file, 'utf8') === `${outside}x`, 'the save after the kept text');
  });

  /** Shows a file of the folder through its entry in the explorer. */
  const openEntry = (session: Session, name: string) =>
    session.execute(
      '[...document.querySelectorAll("section[aria-label=\'Opened folder\'] [data-path]")].find((r) => r.querySelector(".tv-row-label")?.textContent === arguments[0]).click()',
      [name],
    );
  /** Presses the tab of `name` in the real window. */
  const pressTab = async (session: Session, name: string) =>
    session.click(
      await session.execute<Element>('return [...document.querySelectorAll("[role=tab]")].find((t) => t.querySelector(".tv-tab-label")?.textContent === arguments[0])', [
        name,
      ]),
    );

  it.each([
    { what: 'with nothing unsaved shows the disk when its tab is pressed', typed: '', shows: 'changed line\n', unsaved: false },
    // The save after the pause keeps the unsaved mark: only Ctrl+S clears it.
    { what: 'with typing asks at its write, and Overwrite writes the typing', typed: '!', shows: 'first line!\n', unsaved: true },
  ])('a file changed by sed -i $what', async ({ typed, shows, unsaved }) => {
    const { session, file } = await openNotes(`sed${typed ? '-typed' : ''}`, 'first line\n');
    if (typed) {
      execFileSync('sed', ['-i', 's/first/changed/', file]);
      await session.click(await session.find('.cm-content > .cm-line:first-child'));
      await session.pressKeys(Keys.End);
      await session.type(typed);
    }
    // Leaving the tab saves its typing: its check finds what sed left, and asks.
    await openEntry(session, 'other.txt');
    await session.waitFor('return document.querySelector(".cm-content")?.textContent === "other"', 'other.txt shown');
    if (!typed) execFileSync('sed', ['-i', 's/first/changed/', file]);
    else {
      await answerBar(session, 'Overwrite');
      await until(() => readFileSync(file, 'utf8') === shows, 'the typing written over what sed left');
    }
    await pressTab(session, 'notes.txt');
    await session.waitFor(`return ${EDITOR_TEXT} === ${JSON.stringify(shows)} && ${UNSAVED} === ${unsaved}`, 'notes.txt shown again');
    expect(readFileSync(file, 'utf8')).toBe(shows);
    // A key right after the press goes into the text shown, and its save asks nothing.
    await pressTab(session, 'other.txt');
    await pressTab(session, 'notes.txt');
    await session.type('x');
    await savedAfterPause(session, file, `x${shows}`);
    await until(() => readFileSync(file, 'utf8') === `x${shows}`, 'the key saved');
  });

  describe('under a window manager', () => {
    useWindowManager();

    it("the file shown, with nothing unsaved, shows what sed -i left when the window gets the focus back", async () => {
      const { session, file } = await openNotes('focus', 'first line\n');
      const host = await hostWindow();
      const activate = (window: string) => execFileSync('xdotool', ['windowactivate', '--sync', window], { timeout: 30_000 });
      activate(host);
      await session.waitFor('return document.hasFocus()', 'the window to have the focus');
      // Another program's window takes the focus, as a terminal would.
      const other = spawn('xmessage', ['a terminal'], { stdio: 'ignore' });
      try {
        await until(() => managedWindows().length === 2, "the other program's window");
        activate(managedWindows().find((window) => window !== host)!);
        await session.waitFor('return !document.hasFocus()', 'the window to lose the focus');
        execFileSync('sed', ['-i', 's/first/changed/', file]);
        activate(host);
        await session.waitFor(`return ${EDITOR_TEXT} === "changed line\\n" && !${UNSAVED}`, 'the disk shown');
      } finally {
        other.kill();
      }
      expect(readFileSync(file, 'utf8')).toBe('changed line\n');
    });
  });
});
