// The save pipeline in the real window, signed in with a session of the stand-in service: an
// edit of a file in a folder opened from disk reaches the file on disk and the cloud copy, without
// an explicit save. A file that gives up its name while its writes are under way and waiting: no
// file gets its text but its own, and a deleted one does not come back. And the file a Save As
// wrote, opened afterwards or open in another tab, shows that text and keeps it.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService } from '../../servers/hostedService.mjs';
import { openFromFolder, savedAfterPause } from './openedFolder';
import { Keys, until, reloadPage, startHost, useHost, type Driver, type Session } from './webdriver';

const servicePort = Number(process.env.TOVREN_TEST_SERVICE_PORT ?? 27917);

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
    await openFromFolder(session, 'notes.md', '# Notes');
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

describe('a file that gives up its name while its writes wait, in the desktop window', () => {
  const outside = mkdtempSync(join(tmpdir(), 'tovren-give-up-'));
  afterAll(() => rmSync(outside, { recursive: true, force: true }));
  let started: Driver | undefined;
  afterEach(() => started?.stop());

  // Hover buttons are see-through until the pointer is over the row; a script presses them.
  const pressInRow = (session: Session, name: string, title: string) =>
    session.execute(
      'const r = [...document.querySelectorAll("section[aria-label=\'Opened folder\'] [data-path]")].find((r) => r.querySelector(".tv-row-label")?.textContent === arguments[0]); r.querySelector(`[title="${arguments[1]}"]`).click()',
      [name, title],
    );
  const rename = async (session: Session, name: string, to: string) => {
    await pressInRow(session, name, 'Rename');
    const field = await session.find('.tv-name-input');
    await session.execute('document.querySelector(".tv-name-input").value = ""');
    await session.sendKeys(field, `${to}${Keys.Enter}`);
    await session.waitFor('return !document.querySelector(".tv-name-input")', `the rename to ${to}`);
  };

  // In each row a.txt is edited twice: the first save's write is under way in the host (each
  // write of the test build waits 3 s before it touches the disk) and the second's waits its turn
  // in the page when a.txt gives up its name. `done` is the state the row ends in on disk.
  it.each<{ what: string; confirms: boolean; act: (session: Session) => Promise<unknown>; done: Record<string, string | null> }>([
    {
      what: 'deleted',
      confirms: true,
      act: (session) => pressInRow(session, 'a.txt', 'Delete'),
      done: { 'a.txt': null, 'y.txt': 'y line\n' },
    },
    {
      what: 'renamed, its name then taken by another file',
      confirms: false,
      act: async (session) => {
        await rename(session, 'a.txt', 't.txt');
        await rename(session, 'y.txt', 'a.txt');
      },
      done: { 'a.txt': 'first line?!\n', 'y.txt': 'y line\n' },
    },
  ])('$what: every file on disk keeps its own text', async ({ what, confirms, act, done }) => {
    const proj = join(outside, what.replace(/\W+/g, '-'));
    mkdirSync(proj);
    writeFileSync(join(proj, 'a.txt'), 'first line\n');
    writeFileSync(join(proj, 'y.txt'), 'y line\n');
    const answers = join(outside, `${what.replace(/\W+/g, '-')}.json`);
    writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }, ...(confirms ? [{ kind: 'confirm', answer: true }] : [])]));
    started = await startHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers, TOVREN_TEST_WRITE_DELAY_MS: '3000' } });
    const { session, home } = started;
    await openFromFolder(session, 'a.txt', 'first line');
    await session.click(await session.find('.cm-content > .cm-line:nth-child(1)'));
    await session.pressKeys(Keys.End);
    const file = join(proj, 'a.txt');
    await session.type('?');
    await savedAfterPause(session, file, 'first line?\n');
    await session.type('!');
    await savedAfterPause(session, file, 'first line?!\n');
    await act(session);

    const onDisk = () => Object.fromEntries(Object.keys(done).map((name) => [name, existsSync(join(proj, name)) ? readFileSync(join(proj, name), 'utf8') : null]));
    await until(() => JSON.stringify(onDisk()) === JSON.stringify(done), 'the state the row ends in');
    // A write asked for now reaches the host after those the page has started, which run first.
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TOVREN_INTERNALS__.invoke('plugin:fs|write_text_file', { path: arguments[0], contents: '' }).then(() => done(), done);`,
      [join(home, 'marker')],
    );
    expect(onDisk()).toEqual(done);
  });
});

describe('a Save As in the desktop window, and the file it wrote', () => {
  const outside = mkdtempSync(join(tmpdir(), 'tovren-save-as-'));
  afterAll(() => rmSync(outside, { recursive: true, force: true }));
  let started: Driver | undefined;
  afterEach(() => started?.stop());

  /** A folder of its own with these files, and a host whose dialogs answer `answers(folder)`. */
  async function hostWith(name: string, files: Record<string, string>, answers: (proj: string) => unknown[]): Promise<{ session: Session; proj: string }> {
    const proj = join(outside, name);
    mkdirSync(proj);
    for (const [file, text] of Object.entries(files)) writeFileSync(join(proj, file), text);
    const answersFile = join(outside, `${name}.json`);
    writeFileSync(answersFile, JSON.stringify([{ kind: 'open', answer: proj }, ...answers(proj)]));
    started = await startHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answersFile } });
    return { session: started.session, proj };
  }
  const shows = (session: Session, tab: string, line: string) =>
    session.waitFor(
      `return document.querySelector("[role=tab][aria-selected=true] .tv-tab-label")?.textContent === ${JSON.stringify(tab)} && document.querySelector(".cm-content")?.textContent === ${JSON.stringify(line)}`,
      `${tab} showing ${line}`,
    );
  const typeAtEnd = async (session: Session, text: string) => {
    await session.click(await session.find('.cm-content > .cm-line:first-child'));
    await session.pressKeys(Keys.End);
    await session.type(text);
  };

  it('opened with Ctrl+O, the saved file shows its text, and a key typed there reaches it', async () => {
    const { session, proj } = await hostWith('reopened', { 'a.md': 'alpha\n' }, (dir) => [
      { kind: 'save', answer: join(dir, 'b.md') },
      { kind: 'open', answer: join(dir, 'b.md') },
    ]);
    await openFromFolder(session, 'a.md', 'alpha');
    await session.chord(Keys.Control, Keys.Shift, 's');
    const saved = join(proj, 'b.md');
    // The page's sign that the Save As has finished: a.md's text is kept on this device as saved.
    await session.waitFor(`return localStorage.getItem(${JSON.stringify(`tovren.buf:${join(proj, 'a.md')}`)}) === "alpha\\n"`, 'the Save As');
    expect(readFileSync(saved, 'utf8')).toBe('alpha\n');
    await session.chord(Keys.Control, 'o');
    await shows(session, 'b.md', 'alpha');
    await typeAtEnd(session, '!');
    await until(() => readFileSync(saved, 'utf8') === 'alpha!\n', 'the key on disk');
    expect(readFileSync(join(proj, 'a.md'), 'utf8')).toBe('alpha\n');
  });

  it('onto a file open in another tab, that tab shows the text written, and its next save keeps it', async () => {
    const { session, proj } = await hostWith('other-tab', { 'a.md': 'alpha\n', 'c.md': 'gamma\n' }, (dir) => [{ kind: 'save', answer: join(dir, 'c.md') }]);
    await openFromFolder(session, 'c.md', 'gamma');
    await session.execute(
      '[...document.querySelectorAll("section[aria-label=\'Opened folder\'] [data-path]")].find((r) => r.querySelector(".tv-row-label")?.textContent === "a.md").click()',
    );
    await shows(session, 'a.md', 'alpha');
    await session.chord(Keys.Control, Keys.Shift, 's');
    const target = join(proj, 'c.md');
    // The page's sign that the Save As has finished: c.md's own text on this device is the one written.
    await session.waitFor(`return localStorage.getItem(${JSON.stringify(`tovren.buf:${target}`)}) === "alpha\\n"`, 'the Save As');
    await session.execute('[...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.startsWith("c.md")).click()');
    await shows(session, 'c.md', 'alpha');
    await typeAtEnd(session, '?');
    await until(() => readFileSync(target, 'utf8') === 'alpha?\n', 'the next save of c.md');
  });
});
