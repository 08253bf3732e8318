import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileBackend, FileRecord } from '../../web/shell/files';
import { installFakeShell } from './fakeShell';

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  vi.doUnmock('../../web/shell/webFileBackend');
  delete window.__TOVREN_INTERNALS__;
  for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) delete (window as any)[name];
});

describe('facade', () => {
  beforeEach(() => vi.resetModules());

  it('numbers untitled records from 1 and never reuses a number', async () => {
    const files = await import('../../web/shell/files');
    files.makeUntitled();
    files.makeUntitled();
    expect(files.makeUntitled()).toEqual({ name: 'untitled-3', path: 'untitled:3', content: '' });
  });

  it('remembers a failed load: every later operation fails the same way', async () => {
    vi.doMock('../../web/shell/webFileBackend', () => {
      throw new Error('chunk missing');
    });
    const files = await import('../../web/shell/files');
    const first = files.loadFileBackend();
    expect(files.loadFileBackend()).toBe(first);
    const failure = await files.openFile().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(await files.openFolderEntry('proj/a.ts').catch((error: unknown) => error)).toBe(failure);
  });
});

describe('native back-end', () => {
  let backend: FileBackend;
  let dialogAnswer: unknown;
  let shell: ReturnType<typeof installFakeShell>;
  const disk = new Map<string, string>();

  beforeEach(async () => {
    disk.clear();
    disk.set('/home/u/a.ts', 'a text');
    dialogAnswer = null;
    shell = installFakeShell(async (cmd, args) => {
      const path = args.path as string;
      switch (cmd) {
        case 'plugin:dialog|open':
        case 'plugin:dialog|save':
          return dialogAnswer;
        case 'plugin:fs|read_text_file':
          if (!disk.has(path)) throw `cannot read ${path}: invalid UTF-8`;
          return disk.get(path);
        case 'plugin:fs|write_text_file':
          if (path.startsWith('/locked/')) throw `cannot write ${path}: Permission denied`;
          disk.set(path, args.contents as string);
          return null;
        case 'plugin:fs|read_dir':
          return [
            { name: 'b.ts', isFile: true, isDirectory: false, isSymlink: false },
            { name: 'sub', isFile: false, isDirectory: true, isSymlink: false },
            { name: 'a.ts', isFile: true, isDirectory: false, isSymlink: false },
          ];
        case 'plugin:fs|remove':
          if (!disk.delete(path)) throw `cannot remove ${path}: No such file or directory`;
          return null;
      }
      throw `unknown command ${cmd}`;
    });
    vi.resetModules();
    backend = (await import('../../web/shell/nativeFileBackend')).nativeFileBackend;
  });

  const commands = () => shell.bridge.invoke.mock.calls.map(([cmd, args]) => [cmd, args]);

  // What the folder dialog answered, and the listing made of it.
  it.each([
    { answer: null, listing: null },
    { answer: [], listing: null },
    { answer: ['/home/u/a', '/home/u/b'], listing: null },
    { answer: 42, listing: null },
    { answer: 'C:\\work', listing: { name: 'work', entries: ['C:\\work\\a.ts', 'C:\\work\\b.ts'] } },
    { answer: '/home/u/work', listing: { name: 'work', entries: ['/home/u/work/a.ts', '/home/u/work/b.ts'] } },
    // A root keeps its one separator, so its files have the paths a file dialog gives them.
    { answer: '/home/u/work/', listing: { name: '/home/u/work/', entries: ['/home/u/work/a.ts', '/home/u/work/b.ts'] } },
    { answer: 'C:\\', listing: { name: 'C:\\', entries: ['C:\\a.ts', 'C:\\b.ts'] } },
  ])('opens the folder picked as $answer', async ({ answer, listing }) => {
    dialogAnswer = answer;
    const opened = await backend.openFolder();
    expect(opened && { name: opened.name, entries: opened.entries.map((e) => e.path) }).toEqual(listing);
    if (opened) expect(opened.entries.map((e) => e.name)).toEqual(['a.ts', 'b.ts']);
    expect(commands()[0]).toEqual(['plugin:dialog|open', { directory: true, multiple: false }]);
  });

  it.each([
    { answer: null, record: null },
    { answer: [], record: null },
    { answer: ['/home/u/a.ts', '/home/u/b.ts'], record: null },
    { answer: 7, record: null },
    { answer: '/home/u/a.ts', record: { name: 'a.ts', path: '/home/u/a.ts', content: 'a text', handle: '/home/u/a.ts' } },
  ])('opens the file picked as $answer', async ({ answer, record }) => {
    dialogAnswer = answer;
    expect(await backend.openFile()).toEqual(record);
  });

  it('lets a failed read through as the shell worded it', async () => {
    dialogAnswer = '/home/u/latin1.txt';
    await expect(backend.openFile()).rejects.toBe('cannot read /home/u/latin1.txt: invalid UTF-8');
    expect(await backend.openFolderEntry('/home/u/latin1.txt')).toBeNull();
  });

  it('writes through a handle, and asks for a target only without one', async () => {
    const picked: FileRecord = { name: 'a.ts', path: '/home/u/a.ts', content: 'a text', handle: '/home/u/a.ts' };
    expect(await backend.saveFile(picked, 'new')).toEqual({ ...picked, content: 'new' });
    expect(disk.get('/home/u/a.ts')).toBe('new');

    const untitled = { name: 'untitled-1', path: 'untitled:1', content: '' };
    dialogAnswer = null;
    expect(await backend.saveFile(untitled, 'draft')).toEqual({ ...untitled, content: 'draft' });
    expect(commands().at(-1)).toEqual(['plugin:dialog|save', { defaultPath: 'untitled-1' }]);

    dialogAnswer = '/tmp/out/notes.md';
    expect(await backend.saveFile(untitled, 'draft')).toEqual({ name: 'notes.md', path: '/tmp/out/notes.md', content: 'draft', handle: '/tmp/out/notes.md' });
    expect(disk.get('/tmp/out/notes.md')).toBe('draft');
  });

  it('lets a refused write through', async () => {
    dialogAnswer = '/locked/x.md';
    await expect(backend.saveFileAs('x.md', 'text')).rejects.toBe('cannot write /locked/x.md: Permission denied');
  });

  it('deletes only a file with a handle, and never fails', async () => {
    expect(await backend.deleteEntry({ name: 'untitled-1', path: 'untitled:1', content: '' })).toBe(false);
    expect(commands()).toEqual([]);
    const record = { name: 'a.ts', path: '/home/u/a.ts', content: '', handle: '/home/u/a.ts' };
    expect(await backend.deleteEntry(record)).toBe(true);
    expect(await backend.deleteEntry(record)).toBe(false);
    expect(disk.has('/home/u/a.ts')).toBe(false);
  });
});

// Stand-ins for the browser's file handles over bytes in memory.
class FakeFileHandle {
  readonly kind = 'file';
  constructor(
    readonly name: string,
    public bytes: Uint8Array,
  ) {}
  async getFile() {
    return new Blob([this.bytes as Uint8Array<ArrayBuffer>]);
  }
  async createWritable() {
    let written = '';
    return {
      write: async (text: string) => void (written += text),
      close: async () => void (this.bytes = new TextEncoder().encode(written)),
    };
  }
  async isSameEntry(other: unknown) {
    return other === this;
  }
  text() {
    return new TextDecoder().decode(this.bytes);
  }
}

class FakeDirectoryHandle {
  readonly kind = 'directory';
  readonly files = new Map<string, FakeFileHandle>();
  constructor(
    readonly name: string,
    files: Record<string, string>,
  ) {
    for (const [file, text] of Object.entries(files)) this.files.set(file, new FakeFileHandle(file, new TextEncoder().encode(text)));
  }
  async *entries() {
    yield ['sub', { kind: 'directory', name: 'sub' }];
    yield* this.files.entries();
  }
  async getFileHandle(name: string) {
    const file = this.files.get(name);
    if (!file) throw new DOMException(`${name} not found`, 'NotFoundError');
    return file;
  }
  async removeEntry(name: string) {
    if (!this.files.delete(name)) throw new DOMException(`${name} not found`, 'NotFoundError');
  }
}

const abort = () => Promise.reject(new DOMException('The user aborted a request.', 'AbortError'));
const LATIN1 = new Uint8Array([0x63, 0x61, 0x66, 0xe9, 0x0a]);

describe('browser back-end with the pickers', () => {
  let backend: FileBackend;
  const pickers = window as any;

  beforeEach(async () => {
    vi.resetModules();
    backend = (await import('../../web/shell/webFileBackend')).web;
  });

  it('turns an AbortError into null and lets other failures through', async () => {
    pickers.showOpenFilePicker = abort;
    pickers.showSaveFilePicker = abort;
    pickers.showDirectoryPicker = abort;
    expect([await backend.openFile(), await backend.saveFileAs('a.md', ''), await backend.openFolder()]).toEqual([null, null, null]);
    pickers.showOpenFilePicker = () => Promise.reject(new DOMException('denied', 'NotAllowedError'));
    await expect(backend.openFile()).rejects.toMatchObject({ name: 'NotAllowedError' });
  });

  it('opens, saves through the handle and saves as a new file', async () => {
    const handle = new FakeFileHandle('notes.md', new TextEncoder().encode('# hi\n'));
    pickers.showOpenFilePicker = async () => [handle];
    const target = new FakeFileHandle('copy.md', new Uint8Array());
    pickers.showSaveFilePicker = vi.fn(async () => target);
    const record = await backend.openFile();
    expect(record).toEqual({ name: 'notes.md', path: 'notes.md', content: '# hi\n', handle });
    expect(await backend.saveFile(record!, '# hello\n')).toEqual({ ...record, content: '# hello\n' });
    expect(handle.text()).toBe('# hello\n');
    expect(await backend.saveFileAs('notes.md', 'x')).toEqual({ name: 'copy.md', path: 'copy.md', content: 'x', handle: target });
    expect(pickers.showSaveFilePicker).toHaveBeenCalledWith({ suggestedName: 'notes.md' });
  });

  it('reads a file whole again only when its size or modification time changed since it read or wrote it', async () => {
    const file = { text: 'one\n', lastModified: 1, reads: 0 };
    const handle = {
      kind: 'file',
      name: 'a.md',
      getFile: async () => ({
        size: new TextEncoder().encode(file.text).length,
        lastModified: file.lastModified,
        arrayBuffer: async () => ((file.reads += 1), new TextEncoder().encode(file.text).buffer),
      }),
      createWritable: async () => ({ write: async (text: string) => void (file.text = text), close: async () => void (file.lastModified += 1) }),
    };
    pickers.showOpenFilePicker = async () => [handle];
    pickers.showSaveFilePicker = async () => handle;
    const record = (await backend.openFile())!;
    const onDisk = async () => [await backend.readOnDisk(record), file.reads];
    expect(await onDisk()).toEqual(['one\n', 1]);
    // Another program writes a text of the same size: the new time tells.
    file.text = 'two\n';
    file.lastModified = 5;
    expect(await onDisk()).toEqual(['two\n', 2]);
    await backend.saveFile(record, 'three\n');
    expect(await onDisk()).toEqual(['three\n', 2]);
  });

  it('does not open a file that is not UTF-8', async () => {
    pickers.showOpenFilePicker = async () => [new FakeFileHandle('latin1.txt', LATIN1)];
    await expect(backend.openFile()).rejects.toThrow();
  });

  it('lists the files of a folder by name and opens them by path', async () => {
    const proj = new FakeDirectoryHandle('proj', { 'b.txt': 'b', 'a.txt': 'a', 'bad.txt': '' });
    proj.files.get('bad.txt')!.bytes = LATIN1;
    pickers.showDirectoryPicker = async () => proj;
    expect(await backend.openFolder()).toEqual({
      name: 'proj',
      entries: [
        { name: 'a.txt', path: 'proj/a.txt' },
        { name: 'b.txt', path: 'proj/b.txt' },
        { name: 'bad.txt', path: 'proj/bad.txt' },
      ],
    });
    expect(await backend.openFolderEntry('proj/a.txt')).toEqual({ name: 'a.txt', path: 'proj/a.txt', content: 'a', handle: proj.files.get('a.txt') });
    expect(await backend.openFolderEntry('proj/bad.txt')).toBeNull();
    // A cancelled pick keeps the folder opened before.
    pickers.showDirectoryPicker = abort;
    expect(await backend.openFolder()).toBeNull();
    expect((await backend.openFolderEntry('proj/b.txt'))?.content).toBe('b');
  });

  it('deletes only the open folder file that is the record own', async () => {
    const first = new FakeDirectoryHandle('proj', { 'a.txt': 'first' });
    const second = new FakeDirectoryHandle('proj', { 'a.txt': 'second' });
    pickers.showDirectoryPicker = async () => first;
    await backend.openFolder();
    const fromFirst = (await backend.openFolderEntry('proj/a.txt'))!;
    pickers.showDirectoryPicker = async () => second;
    await backend.openFolder();

    expect(await backend.deleteEntry(fromFirst)).toBe(false);
    expect([first.files.has('a.txt'), second.files.has('a.txt')]).toEqual([true, true]);

    const fromSecond = (await backend.openFolderEntry('proj/a.txt'))!;
    expect(await backend.deleteEntry(fromSecond)).toBe(true);
    expect(second.files.has('a.txt')).toBe(false);
    expect(await backend.deleteEntry(fromSecond)).toBe(false);

    pickers.showOpenFilePicker = async () => [first.files.get('a.txt')];
    expect(await backend.deleteEntry((await backend.openFile())!)).toBe(false);
  });
});

describe('browser back-end without the pickers', () => {
  let backend: FileBackend;
  let input: HTMLInputElement | undefined;

  beforeEach(async () => {
    vi.useFakeTimers();
    vi.resetModules();
    backend = (await import('../../web/shell/webFileBackend')).web;
    input = undefined;
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      input = this;
    });
  });

  function choose(file: { name: string; arrayBuffer(): Promise<ArrayBuffer> } | null) {
    Object.defineProperty(input!, 'files', { value: file ? [file] : [] });
    input!.dispatchEvent(new Event('change'));
  }

  const later = (ms: number, bytes: Uint8Array) => () =>
    new Promise<ArrayBuffer>((resolve) => setTimeout(() => resolve(bytes.buffer as ArrayBuffer), ms));

  it('answers null half a second after the focus returns without a pick', async () => {
    const answer = backend.openFile();
    expect(input?.type).toBe('file');
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(499);
    expect(document.body.contains(input!)).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(await answer).toBeNull();
    expect(document.body.contains(input!)).toBe(false);
  });

  it('answers a pick whose text takes longer than half a second to read', async () => {
    const answer = backend.openFile();
    window.dispatchEvent(new Event('focus'));
    choose({ name: 'big.txt', arrayBuffer: later(600, new TextEncoder().encode('big')) });
    await vi.advanceTimersByTimeAsync(600);
    expect(await answer).toEqual({ name: 'big.txt', path: 'big.txt', content: 'big' });
  });

  it('answers null for an empty pick and fails on a file that is not UTF-8', async () => {
    const empty = backend.openFile();
    choose(null);
    expect(await empty).toBeNull();
    const latin1 = backend.openFile();
    choose({ name: 'latin1.txt', arrayBuffer: later(0, LATIN1) });
    const failed = expect(latin1).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(0);
    await failed;
  });

  it('saves as a download of plain text and revokes its address after a second', async () => {
    const created = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:tovren/1');
    const revoked = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    let link: HTMLAnchorElement | undefined;
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      link = this;
    });
    expect(await backend.saveFileAs('notes.md', 'text')).toEqual({ name: 'notes.md', path: 'notes.md', content: 'text' });
    const blob = created.mock.calls[0][0] as Blob;
    expect([link?.download, link?.href, blob.type, await blob.text()]).toEqual(['notes.md', 'blob:tovren/1', 'text/plain;charset=utf-8', 'text']);
    await vi.advanceTimersByTimeAsync(999);
    expect(revoked).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(revoked).toHaveBeenCalledWith('blob:tovren/1');
    expect(await backend.saveFile({ name: 'a.md', path: 'a.md', content: '' }, 'b')).toEqual({ name: 'a.md', path: 'a.md', content: 'b' });
  });
});
