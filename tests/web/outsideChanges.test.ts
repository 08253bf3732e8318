// @vitest-environment node
// The save pipeline over a disk that another program writes to between the page's writes, with
// the page's writes and the user's answers in the bar held until the test releases them. Nothing
// is written over another program's text, nor brought back once deleted, without the user's yes;
// after a no, none of the writes dropped lands; and the page's own writes never raise a question.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileRecord } from '../../web/shell/files';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));

/** What each file holds on disk, by name; a file missing here does not exist. */
const disk = new Map<string, string>();
/** The page's writes in the order they started, each landing or failing when the test says. */
const writes: { file: string; text: string; land: () => void; fail: () => void; landed?: boolean }[] = [];
/** The questions the bar showed, each waiting for the test's answer. */
const questions: { text: string; answer: (write: boolean) => void }[] = [];
/** Files that cannot be read as text. */
const unreadable = new Set<string>();

/** A browser's handle of a file: a new object for every pick, which only `isSameEntry` tells apart. */
const handle = (file: string) => ({ file, isSameEntry: async (other: { file?: string }) => other.file === file, toString: () => file });
const fileOf = (record: FileRecord) => String(record.handle);
let pickedAs: FileRecord | null = null;

vi.mock('../../web/shell/files', async (original) => ({
  ...(await original<object>()),
  saveFile: (record: FileRecord, text: string) =>
    new Promise<FileRecord>((resolve, reject) =>
      writes.push({
        file: fileOf(record),
        text,
        land: () => {
          disk.set(fileOf(record), text);
          resolve({ ...record, content: text });
        },
        fail: () => reject(new Error('disk full')),
      }),
    ),
  saveFileAs: async (_name: string, text: string) => {
    if (!pickedAs) return null;
    disk.set(fileOf(pickedAs), text);
    return { ...pickedAs, content: text };
  },
  readOnDisk: async (record: FileRecord) => {
    if (unreadable.has(fileOf(record))) throw new Error('not UTF-8');
    return disk.get(fileOf(record)) ?? null;
  },
}));
let store: typeof import('../../web/shell/store');
let bar: typeof import('../../web/account/diskQuestion');
let pipeline: typeof import('../../web/account/savePipeline');
let history: typeof import('../../web/vcs/localStore');

beforeEach(async () => {
  vi.resetModules();
  const storage = new Map<string, string>();
  vi.stubGlobal('localStorage', {
    getItem: (key: string) => storage.get(key) ?? null,
    setItem: (key: string, value: string) => void storage.set(key, value),
    removeItem: (key: string) => void storage.delete(key),
    key: (i: number) => [...storage.keys()][i] ?? null,
    get length() {
      return storage.size;
    },
  });
  store = await import('../../web/shell/store');
  pipeline = await import('../../web/account/savePipeline');
  history = await import('../../web/vcs/localStore');
  bar = await import('../../web/account/diskQuestion');
  const { effect } = await import('@preact/signals');
  effect(() => {
    const shown = bar.diskQuestion.value;
    if (shown) questions.push({ text: `${shown.deleted ? 'deleted' : 'changed'}: ${shown.name}`, answer: shown.answer });
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  disk.clear();
  writes.length = 0;
  questions.length = 0;
  unreadable.clear();
  pickedAs = null;
});

const turns = async () => {
  for (let turn = 0; turn < 20; turn++) await new Promise((resolve) => setImmediate(resolve));
};
/** Lands every write the page starts, until none is left; questions are left to the test. */
async function landAll(): Promise<void> {
  for (await turns(); writes.some((w) => !w.landed); await turns()) {
    for (const write of writes.filter((w) => !w.landed)) {
      write.landed = true;
      write.land();
    }
  }
}

function open(path: string, file: unknown, content: string): void {
  disk.set(String(file), content);
  store.openFileRecord({ name: path.slice(path.lastIndexOf('/') + 1), path, content, handle: file });
}
const written = () => writes.map((w) => [w.file, w.text]);
const versions = (path: string) => history.readSnapshots(path).map((s) => s.content);

describe('a file another program changed', () => {
  // The file was changed outside; then a save, and two more while the question waits.
  it.each([
    { answer: true, disk: 'three', writes: [['a', 'one'], ['a', 'three']], buffer: 'three' },
    { answer: false, disk: 'outside', writes: [], buffer: 'outside' },
  ])('answered $answer, ends with $disk on disk', async ({ answer, disk: onDisk, writes: expected, buffer }) => {
    open('/w/a.ts', 'a', 'zero');
    store.dirtyPaths.value = new Set(['/w/a.ts']);
    disk.set('a', 'outside');
    pipeline.persistFile('/w/a.ts', 'one');
    await turns();
    expect(questions.map((q) => q.text)).toEqual(['changed: /w/a.ts']);
    pipeline.persistFile('/w/a.ts', 'two');
    pipeline.persistFile('/w/a.ts', 'three');
    await turns();
    expect(writes).toEqual([]);
    questions[0].answer(answer);
    await landAll();
    expect([disk.get('a'), written(), store.getBuffer('/w/a.ts'), history.readBufferCache('/w/a.ts')]).toEqual([onDisk, expected, buffer, buffer]);
    if (!answer) {
      // The editor's text stays restorable, and the file now equals the disk.
      expect(history.readSnapshots('/w/a.ts').map((s) => s.content)).toContain('three');
      expect(store.dirtyPaths.value.has('/w/a.ts')).toBe(false);
    }
    // Either way the page knows what the disk holds now: the next save asks nothing.
    pipeline.persistFile('/w/a.ts', 'four');
    await landAll();
    expect([disk.get('a'), questions.length]).toEqual(['four', 1]);
  });

  it('is asked about one file at a time, in turn', async () => {
    open('/w/a.ts', 'a', 'a0');
    open('/w/b.ts', 'b', 'b0');
    disk.set('a', 'a outside');
    disk.set('b', 'b outside');
    pipeline.persistFile('/w/a.ts', 'a1');
    pipeline.persistFile('/w/b.ts', 'b1');
    await turns();
    expect(questions.map((q) => q.text)).toEqual(['changed: /w/a.ts']);
    questions[0].answer(true);
    await landAll();
    expect(questions.map((q) => q.text)).toEqual(['changed: /w/a.ts', 'changed: /w/b.ts']);
    questions[1].answer(false);
    await landAll();
    expect([disk.get('a'), disk.get('b')]).toEqual(['a1', 'b outside']);
  });

  // A closed (or deleted) or displaced file's text is in no buffer any more: it is kept as a
  // version. A renamed file's is in its buffer under the new name.
  it.each<{ what: string; act: () => void; kept: boolean }>([
    { what: 'closed', act: () => store.closePath('/w/a.ts'), kept: true },
    { what: 'renamed', act: () => store.renamePath('/w/a.ts', '/w/b.ts'), kept: false },
    { what: 'displaced by another file under its path', act: () => open('/w/a.ts', 'z', 'z0'), kept: true },
  ])('is not written when it was $what while asked about, and the bar goes', async ({ act, kept }) => {
    open('/w/a.ts', 'a', 'zero');
    const record = store.getFileRecord('/w/a.ts')!;
    // The first save is a version; the second, moments later, is none by itself.
    pipeline.persistFile('/w/a.ts', 'one');
    await landAll();
    disk.set('a', 'outside');
    pipeline.persistFile('/w/a.ts', 'two');
    await turns();
    expect(questions.length).toBe(1);
    act();
    expect(bar.diskQuestion.value).toBeNull();
    // What a removal from disk waits for ends without an answer.
    await pipeline.diskWriteAnswered(record);
    questions[0].answer(true);
    await landAll();
    expect([disk.get('a'), written()]).toEqual(['outside', [['a', 'one']]]);
    expect(history.readSnapshots('/w/a.ts').some((snapshot) => snapshot.content === 'two')).toBe(kept);
  });

  it.each([
    { what: 'that cannot be read is asked about', change: () => unreadable.add('a'), disk: 'zero', writes: [], asked: 1 },
    { what: 'that holds the text already is not written again', change: () => disk.set('a', 'one'), disk: 'one', writes: [], asked: 0 },
  ])('a file $what', async ({ change, disk: onDisk, writes: expected, asked }) => {
    open('/w/a.ts', 'a', 'zero');
    change();
    pipeline.persistFile('/w/a.ts', 'one');
    await landAll();
    expect([disk.get('a'), written(), questions.length]).toEqual([onDisk, expected, asked]);
  });

  it('at a close, keeps the disk and the text as a version, asking nothing', async () => {
    open('/w/a.ts', 'a', 'zero');
    pipeline.persistFile('/w/a.ts', 'one');
    await turns();
    // The write under way lands after the change: the one write a change may be lost to.
    disk.set('a', 'outside');
    writes[0].landed = true;
    writes[0].land();
    disk.set('a', 'outside again');
    pipeline.persistFile('/w/a.ts', 'two');
    await pipeline.startClosingDiskWrites();
    await landAll();
    expect([disk.get('a'), questions.length, written()]).toEqual(['outside again', 0, [['a', 'one']]]);
    expect(history.readSnapshots('/w/a.ts').map((s) => s.content)).toContain('two');
  });
});

describe('the answer and the bar', () => {
  it('Keep takes the disk as it is at the answer, and the page knows it as read', async () => {
    open('/w/a.ts', 'a', 'zero');
    store.dirtyPaths.value = new Set(['/w/a.ts']);
    disk.set('a', 'outside');
    pipeline.persistFile('/w/a.ts', 'one');
    await turns();
    // Changed again while the bar waits, as a `git stash pop` does.
    disk.set('a', 'outside again');
    questions[0].answer(false);
    await landAll();
    const kept = [store.getBuffer('/w/a.ts'), history.readBufferCache('/w/a.ts'), store.getFileRecord('/w/a.ts')?.content];
    expect([disk.get('a'), written(), ...kept]).toEqual(['outside again', [], 'outside again', 'outside again', 'outside again']);
    expect(versions('/w/a.ts')).toContain('one');
    pipeline.persistFile('/w/a.ts', 'two');
    await landAll();
    expect([disk.get('a'), questions.length]).toEqual(['two', 1]);
  });

  it.each([
    { path: '/p/src/index.ts', name: 'src/index.ts' },
    { path: '/p/test/index.ts', name: 'test/index.ts' },
    { path: '/elsewhere/index.ts', name: '/elsewhere/index.ts' },
  ])('names $path as $name, within the opened folder', async ({ path, name }) => {
    store.setOpenedFolder({ name: 'p', entries: [{ name: 'notes.txt', path: '/p/notes.txt' }] });
    open(path, path, 'zero');
    disk.set(path, 'outside');
    pipeline.persistFile(path, 'one');
    await turns();
    expect(questions.map((q) => q.text)).toEqual([`changed: ${name}`]);
  });

  // A failed write waits to be made again; once the disk's text is kept there is nothing to make.
  it.each([
    { at: 'the next save', ask: () => pipeline.persistFile('/w/a.ts', 'two') },
    { at: 'its retry', ask: () => pipeline.retryFailedDiskWrites() },
  ])('Keep at $at leaves no retry of a failed write', async ({ ask }) => {
    open('/w/a.ts', 'a', 'zero');
    pipeline.persistFile('/w/a.ts', 'one');
    await turns();
    writes[0].landed = true;
    writes[0].fail();
    await turns();
    expect(pipeline.diskWritesOutstanding()).toBe(true);
    disk.set('a', 'outside');
    ask();
    await turns();
    questions[0].answer(false);
    await landAll();
    expect(pipeline.diskWritesOutstanding()).toBe(false);
    pipeline.retryFailedDiskWrites();
    await landAll();
    expect([disk.get('a'), written(), questions.length]).toEqual(['outside', [['a', 'one']], 1]);
  });
});

describe('a file another program deleted', () => {
  /** A file deleted outside, a save that asks about it, and a newer save waiting behind. */
  async function deletedThenSaved(): Promise<void> {
    open('/w/a.ts', 'a', 'zero');
    store.dirtyPaths.value = new Set(['/w/a.ts']);
    disk.delete('a');
    pipeline.persistFile('/w/a.ts', 'one');
    await turns();
    expect(questions.map((q) => q.text)).toEqual(['deleted: /w/a.ts']);
    pipeline.persistFile('/w/a.ts', 'two');
    await turns();
    expect(writes).toEqual([]);
  }

  it('written again, holds the newest text', async () => {
    await deletedThenSaved();
    questions[0].answer(true);
    await landAll();
    expect([disk.get('a'), written()]).toEqual(['two', [['a', 'one'], ['a', 'two']]]);
  });

  it('kept deleted, stays gone, its text kept and unsaved, until an explicit save writes it unasked', async () => {
    await deletedThenSaved();
    questions[0].answer(false);
    await landAll();
    expect([disk.has('a'), written(), store.getBuffer('/w/a.ts'), store.dirtyPaths.value.has('/w/a.ts')]).toEqual([false, [], 'two', true]);
    expect(versions('/w/a.ts')).toContain('two');
    pipeline.persistFile('/w/a.ts', 'three');
    await landAll();
    expect([disk.has('a'), written(), questions.length]).toEqual([false, [], 1]);
    const saved = pipeline.writeInTurn('/w/a.ts', 'three');
    await landAll();
    expect([(await saved)?.content, disk.get('a'), questions.length]).toEqual(['three', 'three', 1]);
  });

  it('kept deleted and back on disk, is asked about at its next write', async () => {
    await deletedThenSaved();
    questions[0].answer(false);
    await landAll();
    disk.set('a', 'back');
    pipeline.persistFile('/w/a.ts', 'three');
    await turns();
    expect(questions.map((q) => q.text)).toEqual(['deleted: /w/a.ts', 'changed: /w/a.ts']);
  });

  it.each([
    { what: 'kept deleted', before: async () => (await deletedThenSaved(), questions[0].answer(false), await landAll()) },
    { what: 'never asked about', before: async () => (open('/w/a.ts', 'a', 'zero'), disk.delete('a')) },
  ])('$what, is not brought back at a close, its text kept as a version', async ({ before }) => {
    await before();
    pipeline.persistFile('/w/a.ts', 'three');
    await pipeline.startClosingDiskWrites();
    await landAll();
    expect([disk.has('a'), written()]).toEqual([false, []]);
    expect(versions('/w/a.ts')).toContain('three');
  });
});

describe('a file another program changed, in a collaboration session', () => {
  it("keeps the room's text when the disk is kept, the disk's as a version, and is not asked about again until the disk changes again", async () => {
    open('/w/a.ts', 'a', 'zero');
    store.startCollabSession({ file: '/w/a.ts', room: 'room-1', role: 'write' });
    disk.set('a', 'outside');
    pipeline.persistFile('/w/a.ts', 'room text');
    await turns();
    questions[0].answer(false);
    await landAll();
    expect([disk.get('a'), store.getBuffer('/w/a.ts')]).toEqual(['outside', 'room text']);
    expect(versions('/w/a.ts')).toContain('outside');
    // Every participant saves the room's edits: the next one goes over the disk kept.
    pipeline.persistFile('/w/a.ts', 'room text 2');
    await landAll();
    expect([disk.get('a'), questions.length]).toEqual(['room text 2', 1]);
    disk.set('a', 'outside again');
    pipeline.persistFile('/w/a.ts', 'room text 3');
    await turns();
    expect(questions.length).toBe(2);
  });
});

describe("the page's own writes", () => {
  it('raise no question: through a rename, a displacement, a Save As through another handle, and a close', async () => {
    const held = handle('a');
    open('/w/a.ts', held, 'zero');
    pipeline.persistFile('/w/a.ts', 'one');
    pipeline.persistFile('/w/a.ts', 'two');
    await turns();
    // Renamed while a write is under way and another waits.
    const { renameOpenFile } = await import('../../web/shell/renameFile');
    renameOpenFile('/w/a.ts', '/w/r.ts');
    await landAll();
    pipeline.persistFile('/w/r.ts', 'three');
    await turns();
    // Another file takes the name while a write of this one is under way and another waits.
    pipeline.persistFile('/w/r.ts', 'four');
    open('/w/r.ts', 'elsewhere', 'e0');
    await landAll();
    expect(disk.get('a')).toBe('four');
    // The same file picked back under its old name, then saved through a picker's new handle.
    open('/w/a.ts', held, 'four');
    store.setActivePath('/w/a.ts');
    store.setBuffer('/w/a.ts', 'five');
    pickedAs = { name: 'a.ts', path: '/w/a.ts', content: '', handle: handle('a') };
    const { saveActiveFile } = await import('../../web/editor/activeFileSave');
    await saveActiveFile(true);
    pipeline.persistFile('/w/a.ts', 'six');
    await turns();
    pipeline.persistFile('/w/a.ts', 'seven');
    // And the close, with a write under way and one waiting.
    await pipeline.startClosingDiskWrites();
    await landAll();
    expect([disk.get('a'), questions.map((q) => q.text)]).toEqual(['seven', []]);
  });
});
