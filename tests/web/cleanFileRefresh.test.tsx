// The editor pane in the desktop shell over a disk the test holds, which another program changes
// while files are open: a file with nothing unsaved shows the disk's text when its tab is shown
// again or the window gets the focus back, unasked; a file with typing not on disk yet, one gone
// from disk, one that cannot be read and one in a collaboration session stay as they are.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dropSelectionEvents, key, step, unmount, type Store } from './freshApp';
import { answerBar, mountEditorPane, savedToDisk, shownText, typeAtEnd } from './paneTyping';
import { installShellDisk } from './shellDisk';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false, coarsePointer: false }));
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

const A = '/w/a.txt';
const B = '/w/b.txt';
let store: Store;
const disk = new Map<string, string>();
/** What the Open dialogs answer, in turn. */
const picks: string[] = [];
const asked: string[] = [];
let bridge: ReturnType<typeof installShellDisk>['bridge'];

beforeEach(async () => {
  dropSelectionEvents();
  localStorage.clear();
  disk.clear();
  asked.length = 0;
  ({ bridge } = installShellDisk(disk, () => picks.shift() ?? null));
  store = await mountEditorPane();
  await answerBar(asked, []);
  const { pickAndOpenFile } = await import('../../web/shell/pickAndOpen');
  for (const [file, text] of [
    [A, 'a one\n'],
    [B, 'b one\n'],
  ]) {
    disk.set(file, text);
    picks.push(file);
    await step(() => pickAndOpenFile());
  }
});
afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

/** Lets the reads under way answer and the editor take what they bring. */
const settled = () => step(() => new Promise((resolve) => setTimeout(resolve, 0)));
const show = async (path: string) => {
  await step(() => store.openPath(path));
  await settled();
};
const focusWindow = async () => {
  await step(() => window.dispatchEvent(new FocusEvent('focus')));
  await settled();
};
const writes = () => bridge.invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:fs|write_text_file').length;

type Before = 'nothing' | 'typed and saved' | 'typing waits for the pause' | 'gone from disk' | 'unreadable' | 'in a session';

/** Makes the file of a.txt unreadable as text from now on. */
function unreadable(): void {
  const answer = bridge.invoke.getMockImplementation()!;
  bridge.invoke.mockImplementation(async (cmd, args) => {
    if (cmd === 'plugin:fs|read_text_file' && args.path === A) throw 'stream did not contain valid UTF-8';
    return answer(cmd, args);
  });
}

describe('another program changes a.txt, shown with nothing unsaved but as the row says', () => {
  it.each<{ before: Before; shows: string }>([
    { before: 'nothing', shows: 'a two\n' },
    { before: 'typed and saved', shows: 'a two\n' },
    { before: 'typing waits for the pause', shows: 'a one\n!' },
    { before: 'gone from disk', shows: 'a one\n' },
    { before: 'unreadable', shows: 'a one\n' },
    { before: 'in a session', shows: 'a one\n' },
  ])('$before: the window getting the focus back shows $shows, and nothing is asked or written', async ({ before, shows }) => {
    await show(A);
    if (before === 'typed and saved') {
      await typeAtEnd(store, '!');
      await savedToDisk();
      await step(() => store.currentEditor.value!.dispatch({ changes: { from: 6, to: 7 } }));
      await savedToDisk();
    }
    if (before === 'typing waits for the pause') await typeAtEnd(store, '!');
    if (before === 'in a session') await step(() => store.startCollabSession({ file: A, room: 'room-a', role: 'write' }));
    const writesBefore = writes();
    if (before === 'gone from disk') disk.delete(A);
    else if (before === 'unreadable') unreadable();
    else disk.set(A, 'a two\n');
    await focusWindow();
    expect([shownText(store), asked, writes() - writesBefore]).toEqual([shows, [], 0]);
  });

  it("typing that waits for the pause is asked about at its write, as another program's change", async () => {
    await show(A);
    await typeAtEnd(store, '!');
    disk.set(A, 'a two\n');
    await focusWindow();
    await savedToDisk();
    expect([asked.length, disk.get(A)]).toEqual([1, 'a two\n']);
  });
});

describe('another program changes a.txt while b.txt is shown', () => {
  it("a.txt's tab pressed shows the disk's text, unmarked, and the next key is typed into it", async () => {
    disk.set(A, 'a two\n');
    await show(A);
    expect([shownText(store), store.getBuffer(A), store.dirtyPaths.value.has(A)]).toEqual(['a two\n', 'a two\n', false]);
    await typeAtEnd(store, '!');
    await savedToDisk();
    expect([disk.get(A), asked]).toEqual(['a two\n!', []]);
  });

  it("a.txt with a write still under way when its tab is pressed keeps its text; the write's check asks", async () => {
    await show(A);
    await typeAtEnd(store, '!');
    const answer = bridge.invoke.getMockImplementation()!;
    let land = () => {};
    bridge.invoke.mockImplementation((cmd, args) =>
      cmd === 'plugin:fs|write_text_file' ? new Promise((resolve) => (land = () => resolve(answer(cmd, args)))) : answer(cmd, args),
    );
    await show(B);
    disk.set(A, 'a two\n');
    await show(A);
    expect(shownText(store)).toBe('a one\n!');
    await step(() => land());
    await settled();
    expect([shownText(store), disk.get(A)]).toEqual(['a one\n!', 'a one\n!']);
  });

  it("keys typed right after a.txt's tab is pressed wait for its read, and go into the disk's text", async () => {
    disk.set(A, 'a two\n');
    const answer = bridge.invoke.getMockImplementation()!;
    let answerRead = () => {};
    bridge.invoke.mockImplementation((cmd, args) =>
      cmd === 'plugin:fs|read_text_file' ? new Promise((resolve) => (answerRead = () => resolve(answer(cmd, args)))) : answer(cmd, args),
    );
    await step(() => store.openPath(A));
    await step(() => {
      for (const typed of ['n', 'e', 'w', 'Enter']) key({ key: typed });
    });
    expect(shownText(store)).toBe('a one\n');
    bridge.invoke.mockImplementation(answer);
    await step(() => answerRead());
    await settled();
    expect([shownText(store), store.dirtyPaths.value.has(A), store.currentEditor.value!.hasFocus]).toEqual(['new\na two\n', true, true]);
    await savedToDisk();
    expect([disk.get(A), asked]).toEqual(['new\na two\n', []]);
  });
});
