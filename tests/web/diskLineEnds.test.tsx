// The editor pane in the desktop shell over a disk the test holds, with files whose lines end in
// CR LF and others: a save writes the file with the line ends it has, a text that differs from the
// disk only in them is no outside change, and the disk's text taken after an outside change leaves
// the disk as the other program wrote it, also when the user undoes afterwards.
import { undo } from '@codemirror/commands';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dropSelectionEvents, step, unmount, type Store } from './freshApp';
import { answerBar, mountEditorPane, savedToDisk, shownText, typeAtEnd } from './paneTyping';
import { installShellDisk } from './shellDisk';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false, coarsePointer: false }));
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

const FILE = '/w/notes.txt';
let store: Store;
const disk = new Map<string, string>();
/** Every text the page asked the shell to write, in order. */
let writes: () => unknown[];
/** The questions asked, and the answers they get, in turn. */
const asked: string[] = [];
const answers: boolean[] = [];

beforeEach(async () => {
  dropSelectionEvents();
  localStorage.clear();
  disk.clear();
  asked.length = 0;
  answers.length = 0;
  const { bridge } = installShellDisk(disk, () => FILE);
  writes = () => bridge.invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:fs|write_text_file').map(([, args]) => args.contents);
  store = await mountEditorPane();
  await answerBar(asked, answers);
});
afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

/** Opens FILE holding `text` through the Open dialog. */
async function open(text: string): Promise<void> {
  disk.set(FILE, text);
  const { pickAndOpenFile } = await import('../../web/shell/pickAndOpen');
  await step(() => pickAndOpenFile());
}
const unsaved = () => store.dirtyPaths.value.has(FILE);

describe('a key and the save after the pause', () => {
  it.each([
    { what: 'every line in CR LF', before: 'one\r\ntwo\r\n', after: 'one\r\ntwo\r\n!\r\n' },
    { what: 'every line in LF', before: 'one\ntwo\n', after: 'one\ntwo\n!\n' },
    { what: 'mixed line ends, written in LF', before: 'one\r\ntwo\n', after: 'one\ntwo\n!\n' },
    { what: 'no line end, written in LF', before: 'one', after: 'one!\n' },
  ])('$what: the disk holds $after', async ({ before, after }) => {
    await open(before);
    await typeAtEnd(store, '!\n');
    await savedToDisk();
    expect([disk.get(FILE), asked]).toEqual([after, []]);
    // The next save meets its own text, whatever ends its lines.
    await typeAtEnd(store, '?');
    await savedToDisk();
    expect([disk.get(FILE), asked]).toEqual([`${after}?`, []]);
  });

  it('another program writing the same lines in CR LF is no change: nothing is asked or written', async () => {
    await open('one\ntwo\n');
    await typeAtEnd(store, '!');
    disk.set(FILE, 'one\r\ntwo\r\n!');
    await savedToDisk();
    expect([disk.get(FILE), writes(), asked]).toEqual(['one\r\ntwo\r\n!', [], []]);
  });
});

describe("the disk's text kept after another program changed a CR LF file", () => {
  const OUTSIDE = 'first line\r\noutside\r\n';

  it('leaves the disk byte for byte, unmarked and unsaved, and undo cannot bring the typing back', async () => {
    await open('first line\r\n');
    disk.set(FILE, OUTSIDE);
    await typeAtEnd(store, 'typed');
    answers.push(false);
    await savedToDisk();
    expect(asked).toHaveLength(1);
    expect([shownText(store), unsaved(), disk.get(FILE), writes()]).toEqual(['first line\noutside\n', false, OUTSIDE, []]);
    // No save follows the take.
    await savedToDisk();
    expect([disk.get(FILE), writes(), asked.length]).toEqual([OUTSIDE, [], 1]);
    await step(() => undo(store.currentEditor.value!));
    await savedToDisk();
    expect([shownText(store), unsaved(), disk.get(FILE), writes(), asked.length]).toEqual(['first line\noutside\n', false, OUTSIDE, [], 1]);
    // Typing after it is undone as ever, back to the disk's text and no further.
    await typeAtEnd(store, 'x');
    await step(() => undo(store.currentEditor.value!));
    await step(() => undo(store.currentEditor.value!));
    expect(shownText(store)).toBe('first line\noutside\n');
  });
});
