// A file of a folder opened from disk that another program changes while it is open, as `echo >>`
// or a git checkout does: the next save asks before it writes over the change; Cancel keeps the
// disk, shows it and keeps the editor's text as a version, OK writes the editor's text. A file
// nobody else touched saves as before, unasked, and a close keeps the change without asking.
import { appendFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { openFromFolder, savedAfterPause } from './openedFolder';
import { Keys, startHost, until, waitForPage, type Driver, type Session } from './webdriver';

/** The page's own save, which the file holds when the other program comes. */
const OWN = 'first line?\n';
const OUTSIDE = `${OWN}// outside\n`;
/** The editor's text at the save that meets the change. */
const TYPED = 'first line?!\n';

// What the page shows: the editor's lines, and the unsaved mark on the tab shown.
const EDITOR_TEXT = '[...document.querySelectorAll(".cm-content > .cm-line")].map((line) => line.textContent).join("\\n")';
const UNSAVED = '!!document.querySelector("[role=tab][aria-selected=true] [title=\'Unsaved changes\']")';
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
  /** The answer to the one question the save must ask; none when it may ask none. */
  answer?: boolean;
  disk: string;
  unsaved: boolean;
}

describe('a file changed on disk by another program, in the desktop window', () => {
  const outside = mkdtempSync(join(tmpdir(), 'tovren-outside-'));
  afterAll(() => rmSync(outside, { recursive: true, force: true }));
  let started: Driver | undefined;
  afterEach(() => started?.stop());

  /**
   * A fresh folder holding notes.txt, opened in a host whose confirm dialogs answer `confirms`; the
   * file is open, "?" typed at the end of its line and saved to disk by the page.
   */
  async function savedOnce(name: string, confirms: boolean[], home?: string): Promise<{ session: Session; file: string }> {
    const proj = join(outside, name);
    mkdirSync(proj);
    const file = join(proj, 'notes.txt');
    writeFileSync(file, 'first line\n');
    const answers = join(outside, `${name}.json`);
    writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }, ...confirms.map((answer) => ({ kind: 'confirm', answer }))]));
    started = await startHost({ home, env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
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
    { what: 'changed outside, a key answered Cancel', changed: true, save: 'a key', answer: false, disk: OUTSIDE, unsaved: false },
    { what: 'changed outside, a key answered OK', changed: true, save: 'a key', answer: true, disk: TYPED, unsaved: true },
    { what: 'changed outside, Ctrl+S answered Cancel', changed: true, save: 'Ctrl+S', answer: false, disk: OUTSIDE, unsaved: false },
    { what: 'changed outside, Ctrl+S answered OK', changed: true, save: 'Ctrl+S', answer: true, disk: TYPED, unsaved: false },
    { what: 'nobody else touched it, a key', changed: false, save: 'a key', disk: TYPED, unsaved: true },
    { what: 'nobody else touched it, Ctrl+S', changed: false, save: 'Ctrl+S', disk: TYPED, unsaved: false },
  ])('$what: the disk and the editor end with the text the user chose', async ({ what, changed, save, answer, disk, unsaved }) => {
    // Where no question may come, the answer is there all the same, for a wrong one to take.
    const { session, file } = await savedOnce(what.replace(/\W+/g, '-'), [answer ?? true]);
    if (changed) appendFileSync(file, '// outside\n');
    await session.type('!');
    if (save === 'Ctrl+S') await session.chord(Keys.Control, 's');

    await session.waitFor(`return ${EDITOR_TEXT} === ${JSON.stringify(disk)} && ${UNSAVED} === ${unsaved}`, 'the editor to show the text kept');
    await until(() => readFileSync(file, 'utf8') === disk, 'the text kept on disk');
    expect(await confirmAnswerTaken(session)).toBe(answer !== undefined);
    // A write asked for now reaches the host after those the page has started, which run first.
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TOVREN_INTERNALS__.invoke('plugin:fs|write_text_file', { path: arguments[0], contents: '' }).then(() => done(), done);`,
      [join(outside, 'marker')],
    );
    expect(readFileSync(file, 'utf8')).toBe(disk);
    expect(await session.execute(`return [${EDITOR_TEXT}, ${UNSAVED}]`)).toEqual([disk, unsaved]);
    // Whichever way it went, the editor's text is not lost: the disk or the history holds it.
    expect([disk, ...(await versions(session, file))]).toContain(TYPED);
  });

  it("a close right after a key keeps the change on disk, and the history keeps the editor's text", { timeout: 120_000 }, async () => {
    const home = mkdtempSync(join(outside, 'home-'));
    // A question at the close would be answered OK, and the change written over.
    const { session, file } = await savedOnce('closed', [true], home);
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
