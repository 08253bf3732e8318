// A file of a folder opened from disk that another program changes or deletes while it is open,
// as `echo >>` or a git checkout does: the next save asks, in a bar inside the page that leaves the
// keys with the editor, before it writes over the change or brings the file back; Keep keeps the
// disk, shows it and keeps the editor's text as a version, Overwrite writes the editor's text. A
// file nobody else touched saves as before, unasked, and a close keeps the change without asking.
import { execFileSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { answerBar, ASKED } from './diskQuestionBar';
import { openFromFolder, savedAfterPause } from './openedFolder';
import { xdotool } from './pressesAndKeys';
import { Keys, startHost, until, waitForPage, type Driver, type Session } from './webdriver';
import { hostWindow, useWindowManager } from './windowManager';

/** The page's own save, which the file holds when the other program comes. */
const OWN = 'first line?\n';
const OUTSIDE = `${OWN}// outside\n`;
/** The editor's text at the save that meets the change. */
const TYPED = 'first line?!\n';

// What the page shows: the editor's lines, and the unsaved mark on the tab shown.
const EDITOR_TEXT = '[...document.querySelectorAll(".cm-content > .cm-line")].map((line) => line.textContent).join("\\n")';
const UNSAVED = '!!document.querySelector("[role=tab][aria-selected=true] [title=\'Unsaved changes\']")';
const KEYS_IN_EDITOR = '!!document.activeElement?.closest(".cm-content")';
const changed = (name: string) => `“${name}” was changed on disk since Tovren last read or saved it.`;
const versions = (session: Session, file: string) =>
  session.execute<string[]>('return JSON.parse(localStorage.getItem(arguments[0]) ?? "[]").map((s) => s.content)', [`tovren.hist:${file}`]);

/**
 * Whether the host and the web processes it started have all ended, each on its own; they share
 * the process group of the driver, which stays. A zombie not reaped yet has ended.
 */
function hostEnded(driver: Driver): boolean {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name) && Number(name) !== driver.processGroup)
    .every((pid) => {
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const [state, , group] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        return state === 'Z' || Number(group) !== driver.processGroup;
      } catch {
        return true;
      }
    });
}

/**
 * Whether the page took the host's one confirm answer: the test then finds none left to take
 * itself. An answer still there is taken by the test.
 */
async function confirmAnswerTaken(session: Session): Promise<boolean> {
  const refused = await session.executeAsync<string | null>(
    `const done = arguments[arguments.length - 1];
     window.__TOVREN_INTERNALS__.invoke('plugin:dialog|confirm', { message: 'left over?' }).then(() => done(null), (e) => done(String(e?.message ?? e)));`,
  );
  if (refused === null) return false;
  expect(refused).toContain('no dialog answer left');
  return true;
}

interface Row {
  what: string;
  changed: boolean;
  save: 'a key' | 'Ctrl+S';
  /** The bar's button that answers the one question the save must ask; none when it may ask none. */
  answer?: 'Overwrite' | "Keep the disk's text";
  disk: string;
  unsaved: boolean;
}

describe('a file changed on disk by another program, in the desktop window', () => {
  const outside = mkdtempSync(join(tmpdir(), 'tovren-outside-'));
  afterAll(() => rmSync(outside, { recursive: true, force: true }));
  let started: Driver | undefined;
  afterEach(() => started?.stop());

  /**
   * The folder `proj` holding notes.txt (a fresh one unless given), opened in a host whose dialogs
   * hold a confirm answer that no question may take; the file is open, "?" typed at the end of its
   * line and saved to disk by the page.
   */
  async function savedOnce(name: string, options: { home?: string; proj?: string } = {}): Promise<{ session: Session; file: string }> {
    const proj = options.proj ?? join(outside, name);
    const file = join(proj, 'notes.txt');
    if (!options.proj) {
      mkdirSync(proj);
      writeFileSync(file, 'first line\n');
    }
    const answers = join(outside, `${name}.json`);
    writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }, { kind: 'confirm', answer: true }]));
    started = await startHost({ home: options.home, env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
    const { session } = started;
    await openFromFolder(session, 'notes.txt', 'first line');
    await session.click(await session.find('.cm-content > .cm-line:first-child'));
    await session.pressKeys(Keys.End);
    await session.type('?');
    await savedAfterPause(session, file, OWN);
    await until(() => readFileSync(file, 'utf8') === OWN, 'the first save on disk');
    return { session, file };
  }

  it.each<Row>([
    { what: 'changed outside, a key answered Keep', changed: true, save: 'a key', answer: "Keep the disk's text", disk: OUTSIDE, unsaved: false },
    { what: 'changed outside, a key answered Overwrite', changed: true, save: 'a key', answer: 'Overwrite', disk: TYPED, unsaved: true },
    { what: 'changed outside, Ctrl+S answered Keep', changed: true, save: 'Ctrl+S', answer: "Keep the disk's text", disk: OUTSIDE, unsaved: false },
    { what: 'changed outside, Ctrl+S answered Overwrite', changed: true, save: 'Ctrl+S', answer: 'Overwrite', disk: TYPED, unsaved: false },
    { what: 'nobody else touched it, a key', changed: false, save: 'a key', disk: TYPED, unsaved: true },
    { what: 'nobody else touched it, Ctrl+S', changed: false, save: 'Ctrl+S', disk: TYPED, unsaved: false },
  ])('$what: the disk and the editor end with the text the user chose', async ({ what, changed: changedOutside, save, answer, disk, unsaved }) => {
    const { session, file } = await savedOnce(what.replace(/\W+/g, '-'));
    if (changedOutside) appendFileSync(file, '// outside\n');
    await session.type('!');
    if (save === 'Ctrl+S') await session.chord(Keys.Control, 's');
    if (answer) {
      await session.waitFor(`return ${ASKED} === ${JSON.stringify(changed('notes.txt'))}`, 'the bar');
      expect(readFileSync(file, 'utf8')).toBe(OUTSIDE);
      await answerBar(session, answer);
    }

    await session.waitFor(`return ${EDITOR_TEXT} === ${JSON.stringify(disk)} && ${UNSAVED} === ${unsaved} && ${ASKED} === null`, 'the editor to show the text kept');
    await until(() => readFileSync(file, 'utf8') === disk, 'the text kept on disk');
    // No dialog came up: the confirm answer is still there.
    expect(await confirmAnswerTaken(session)).toBe(false);
    // A write asked for now reaches the host after those the page has started, which run first.
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TOVREN_INTERNALS__.invoke('plugin:fs|write_text_file', { path: arguments[0], contents: '' }).then(() => done(), done);`,
      [join(outside, 'marker')],
    );
    expect(readFileSync(file, 'utf8')).toBe(disk);
    expect(await session.execute(`return [${EDITOR_TEXT}, ${UNSAVED}, ${KEYS_IN_EDITOR}]`)).toEqual([disk, unsaved, true]);
    // Whichever way it went, the editor's text is not lost: the disk or the history holds it.
    expect([disk, ...(await versions(session, file))]).toContain(TYPED);
  });

  it('a branch switch that removes the open file: a key and the pause leave it removed, and the switch back succeeds', async () => {
    const proj = join(outside, 'repo');
    mkdirSync(proj);
    const git = (...args: string[]) => execFileSync('git', args, { cwd: proj, encoding: 'utf8' });
    git('init', '-q', '-b', 'main');
    git('config', 'user.email', 'test@example.com');
    git('config', 'user.name', 'Test');
    writeFileSync(join(proj, 'notes.txt'), 'first line\n');
    writeFileSync(join(proj, 'other.txt'), 'other\n');
    git('add', '.');
    git('commit', '-q', '-m', 'Notes');
    git('checkout', '-q', '-b', 'other');
    git('rm', '-q', 'notes.txt');
    git('commit', '-q', '-m', 'No notes');
    git('checkout', '-q', 'main');
    const { session, file } = await savedOnce('repo', { proj });
    git('commit', '-q', '-am', 'Saved');
    git('checkout', '-q', 'other');

    await session.type('!');
    await session.waitFor(`return ${ASKED} === "“notes.txt” was deleted on disk since Tovren last read or saved it."`, 'the bar');
    expect(existsSync(file)).toBe(false);
    await answerBar(session, 'Keep it deleted');
    await session.waitFor(`return ${ASKED} === null`, 'the bar to go');
    expect(await session.execute(`return [${EDITOR_TEXT}, ${UNSAVED}, ${KEYS_IN_EDITOR}]`)).toEqual([TYPED, true, true]);
    expect(await versions(session, file)).toContain(TYPED);
    expect([existsSync(file), git('status', '--porcelain')]).toEqual([false, '']);
    git('checkout', '-q', 'main');
    expect(readFileSync(file, 'utf8')).toBe(OWN);
    expect(await confirmAnswerTaken(session)).toBe(false);
  });

  describe('with the keys sent by the X server', () => {
    useWindowManager();
    /** The typing before the pause's save meets the change, and the typing after it. */
    const TYPED_ON = 'first line?abcdef ghi\nnext\n';

    it.each([
      { answer: 'Overwrite', disk: TYPED_ON, shown: TYPED_ON },
      { answer: "Keep the disk's text", disk: OUTSIDE, shown: OUTSIDE },
    ])('typing on while the bar asks puts every key in the editor, in order; the disk waits for $answer', async ({ answer, disk, shown }) => {
      const { session, file } = await savedOnce(`typing-on-${answer.length}`);
      appendFileSync(file, '// outside\n');
      xdotool('windowactivate', '--sync', await hostWindow());
      xdotool('type', '--delay', '30', 'abc');
      await session.waitFor(`return ${ASKED} === ${JSON.stringify(changed('notes.txt'))}`, 'the bar');
      xdotool('type', '--delay', '30', 'def ghi');
      xdotool('key', '--delay', '30', 'Return');
      xdotool('type', '--delay', '30', 'next');
      await session.waitFor(`return ${EDITOR_TEXT} === ${JSON.stringify(TYPED_ON)}`, 'every key in the editor');
      // The pause's save of the newest text has kept it on the device; its write waits for the bar.
      await savedAfterPause(session, file, TYPED_ON);
      expect([readFileSync(file, 'utf8'), await session.execute(`return ${ASKED}`)]).toEqual([OUTSIDE, changed('notes.txt')]);

      await answerBar(session, answer);
      await session.waitFor(`return ${EDITOR_TEXT} === ${JSON.stringify(shown)} && ${ASKED} === null`, 'the answer shown');
      await until(() => readFileSync(file, 'utf8') === disk, 'the answer on disk');
      expect(await session.execute(`return ${KEYS_IN_EDITOR}`)).toBe(true);
      expect([disk, ...(await versions(session, file))]).toContain(TYPED_ON);
      expect(await confirmAnswerTaken(session)).toBe(false);
    });
  });

  it("a close right after a key keeps the change on disk, and the history keeps the editor's text", { timeout: 120_000 }, async () => {
    const home = mkdtempSync(join(outside, 'home-'));
    // A dialog at the close would be answered yes, and the change written over.
    const { session, file } = await savedOnce('closed', { home });
    appendFileSync(file, '// outside\n');
    await session.type('!');
    // The window may be gone before the driver answers the click; the host ending is the answer.
    await session.click(await session.find('.tv-window-button[title="Close"]')).catch(() => {});
    const closed = started!;
    await until(() => hostEnded(closed), 'the host and its web processes to end');
    expect(readFileSync(file, 'utf8')).toBe(OUTSIDE);
    await closed.stop();
    // The history lives in the local storage of this HOME, which the next start reads.
    started = await startHost({ home });
    await waitForPage(started.session);
    expect(await versions(started.session, file)).toContain(TYPED);
    expect(readFileSync(file, 'utf8')).toBe(OUTSIDE);
  });
});
