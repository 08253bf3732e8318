import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileBackend, FileRecord, FolderListing } from '../../web/shell/files';
import { freshApp, mount, settle, step, unmount, type Store } from './freshApp';

// The back-end stands in for the user's picks and the disk.
const backend = vi.hoisted(() => ({
  openFile: vi.fn<FileBackend['openFile']>(),
  openFolder: vi.fn<FileBackend['openFolder']>(),
  openFolderEntry: vi.fn<FileBackend['openFolderEntry']>(),
  deleteEntry: vi.fn<FileBackend['deleteEntry']>(),
  saveFile: vi.fn<FileBackend['saveFile']>(),
  listedHandle: vi.fn<FileBackend['listedHandle']>(),
  readOnDisk: vi.fn<FileBackend['readOnDisk']>(),
}));
vi.mock('../../web/shell/webFileBackend', () => ({ web: backend }));

let store: Store;
let host: HTMLElement;
// The shell's confirm answers later; every question is answered through a promise here too.
let answers: boolean[];
let questions: string[];
/** What the page told the user through its alert. */
let messages: string[];

beforeEach(async () => {
  for (const mock of Object.values(backend)) mock.mockReset();
  backend.deleteEntry.mockResolvedValue(true);
  // No other program touches the disk: a file holds what it was read or written with.
  backend.readOnDisk.mockImplementation(async (record) => record.content);
  answers = [];
  questions = [];
  messages = [];
  window.alert = ((message: string) => void messages.push(message)) as typeof window.alert;
  window.confirm = ((question: string) => {
    questions.push(question);
    return Promise.resolve(answers.shift() ?? false);
  }) as unknown as typeof window.confirm;
  const app = await freshApp(() => import('../../web/shell/FileExplorer'));
  store = app.store;
  await (await import('../../web/shell/files')).loadFileBackend();
  host = await mount(<app.FileExplorer />);
});

afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

const button = (title: string, within: ParentNode = host) => within.querySelector<HTMLElement>(`[title="${title}"]`)!;
const press = async (title: string, within?: ParentNode) => {
  await step(() => button(title, within).click());
  await settle();
};
const row = (path: string, section = 'Open') =>
  host.querySelector<HTMLElement>(`section[aria-label="${section}"] [data-path="${CSS.escape(path)}"]`);
const rows = (section: string) =>
  [...host.querySelectorAll<HTMLElement>(`section[aria-label="${section}"] [data-path] .tv-row-label`)].map((r) => r.textContent);
const field = () => host.querySelector<HTMLInputElement>('.tv-name-input')!;

async function typeInField(text: string, key?: 'Enter' | 'Escape'): Promise<void> {
  await step(() => {
    field().value = text;
    if (key) field().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
  });
  await step(() => field()?.dispatchEvent(new FocusEvent('blur')));
}

describe('header', () => {
  it('names the sample project and makes new untitled files', async () => {
    expect(host.querySelector('.tv-explorer-title')?.textContent).toBe('TOVREN-CORE');
    expect(host.querySelector('section[aria-label="Open"]')).toBeNull();
    await press('New file (⌘N)');
    expect([store.activePath.value, rows('Open')]).toEqual(['untitled:1', ['untitled-1']]);
  });

  it('opens a picked file, and a picked folder in the editor view', async () => {
    const listing: FolderListing = { name: 'proj', entries: [{ name: 'a.ts', path: 'proj/a.ts' }] };
    backend.openFile.mockResolvedValueOnce({ name: 'n.md', path: 'n.md', content: '# n', handle: {} });
    backend.openFolder.mockResolvedValueOnce(listing).mockResolvedValueOnce(null);
    store.setView('diff');
    await press('Open file (⌘O)');
    await press('Open folder');
    expect([store.activePath.value, store.activeView.value, store.openedFolder.value]).toEqual(['n.md', 'editor', listing]);
    expect(host.querySelector('.tv-folder-name')?.textContent).toBe('PROJ');
    await press('Open folder');
    expect(store.openedFolder.value).toBe(listing);
    await press('Close folder');
    expect(host.querySelector('section[aria-label="Opened folder"]')).toBeNull();
  });

  it('adds a created folder with normalised separators, once', async () => {
    await press('New folder');
    expect(rows('Open')).toEqual([]);
    expect(host.querySelector('section[aria-label="Open"] .tv-explorer-heading')?.textContent).toBe('OPEN');
    await typeInField('  a \\ b ', 'Enter');
    expect([...store.createdFolders.value]).toEqual(['a/b']);
    expect(rows('Open')).toEqual(['a', 'b']);
    await press('New file in folder', row('a/b')!);
    expect(store.activePath.value).toBe('a/b/untitled-1');
  });

  it('makes no folder when the field is left with Escape', async () => {
    await press('New folder');
    await typeInField('x', 'Escape');
    expect([store.createdFolders.value.size, field()]).toEqual([0, null]);
  });
});

describe('inline rename', () => {
  beforeEach(async () => {
    await step(() => store.newUntitledFile());
    await press('Rename', row('untitled:1')!);
  });

  it.each([
    { how: 'Enter', text: 'notes.md', key: 'Enter' as const, path: 'notes.md' },
    { how: 'leaving the field', text: ' notes.md ', key: undefined, path: 'notes.md' },
    { how: 'a name with a folder', text: 'docs/notes.md', key: 'Enter' as const, path: 'docs/notes.md' },
    { how: 'Escape', text: 'notes.md', key: 'Escape' as const, path: 'untitled:1' },
    { how: 'an empty name', text: '   ', key: 'Enter' as const, path: 'untitled:1' },
    { how: 'the same name', text: 'untitled-1', key: 'Enter' as const, path: 'untitled:1' },
  ])('ends with $how', async ({ text, key, path }) => {
    expect(field().value).toBe('untitled-1');
    await typeInField(text, key);
    expect([field(), store.activePath.value, [...store.buffers.value.keys()], store.openTabs.value.at(-1)?.path]).toEqual([
      null,
      path,
      [path],
      path,
    ]);
  });

  it('ignores clicks on the row while its name is edited', async () => {
    store.openPath('src/predict.ts');
    await step(() => row('untitled:1')!.click());
    expect(store.activePath.value).toBe('src/predict.ts');
  });
});

describe('deleting', () => {
  const disk = (path: string): FileRecord => ({ name: path.slice(5), path, content: 'on disk', handle: `handle ${path}` });

  it('removes a file with a handle from disk only on a yes', async () => {
    await step(() => store.openFileRecord(disk('proj/a.ts')));
    await press('Delete', row('proj/a.ts')!);
    expect([questions, store.getBuffer('proj/a.ts'), backend.deleteEntry.mock.calls.length]).toEqual([
      ['Delete a.ts? This cannot be undone.'],
      'on disk',
      0,
    ]);
    answers = [true];
    await press('Delete', row('proj/a.ts')!);
    expect(backend.deleteEntry).toHaveBeenCalledWith(disk('proj/a.ts'));
    expect([store.getBuffer('proj/a.ts'), store.openTabs.value.map((t) => t.path)]).toEqual([null, ['src/predict.ts']]);
  });

  it('in the browser asks for the removal only once the write under way has answered, and drops the one waiting', async () => {
    const { persistFile } = await import('../../web/account/savePipeline');
    let answer!: () => void;
    backend.saveFile.mockImplementation((record, content) => new Promise((resolve) => (answer = () => resolve({ ...record, content }))));
    await step(() => store.openFileRecord(disk('proj/a.ts')));
    persistFile('proj/a.ts', 'typed');
    persistFile('proj/a.ts', 'typed again');
    // The write goes once its file is read.
    await vi.waitFor(() => expect(backend.saveFile).toHaveBeenCalledTimes(1));
    answers = [true];
    await press('Delete', row('proj/a.ts')!);
    expect(backend.deleteEntry).not.toHaveBeenCalled();
    await step(() => answer());
    await settle();
    expect(backend.deleteEntry).toHaveBeenCalledWith(disk('proj/a.ts'));
    expect(backend.saveFile.mock.calls.map(([, content]) => content)).toEqual(['typed']);
  });

  // The file leaves the workspace whatever the disk answers; where it could not go from disk,
  // its entry stays listed and the page says so. Only files never on disk go without a word.
  it.each<{ what: string; file: FileRecord; section: string; refused: boolean; message: string[]; entries: string[] }>([
    { what: 'an entry opened, from the OPEN section', file: disk('proj/a.ts'), section: 'Open', refused: false, message: [], entries: ['b.ts'] },
    { what: 'an entry opened, refused', file: disk('proj/a.ts'), section: 'Open', refused: true, message: ['a.ts could not be deleted from disk.'], entries: ['a.ts', 'b.ts'] },
    { what: 'an entry opened, refused, from its row', file: disk('proj/a.ts'), section: 'Opened folder', refused: true, message: ['a.ts could not be deleted from disk.'], entries: ['a.ts', 'b.ts'] },
    { what: 'a file read without a handle', file: { name: 'notes.md', path: 'notes.md', content: 'mine' }, section: 'Open', refused: false, message: ['The browser cannot delete notes.md from disk.'], entries: ['a.ts', 'b.ts'] },
  ])('$what leaves the workspace, and the listing shows what is on disk', async ({ file, section, refused, message, entries }) => {
    backend.listedHandle.mockImplementation((path) => `handle ${path}`);
    if (refused) backend.deleteEntry.mockResolvedValueOnce(false);
    await step(() => store.setOpenedFolder({ name: 'proj', entries: [{ name: 'a.ts', path: 'proj/a.ts' }, { name: 'b.ts', path: 'proj/b.ts' }] }));
    await step(() => store.openFileRecord(file));
    answers = [true];
    await press('Delete', row(file.path, section)!);
    expect([store.getBuffer(file.path), store.openTabs.value.map((t) => t.path)]).toEqual([null, ['src/predict.ts']]);
    expect([messages, rows('Opened folder')]).toEqual([message, entries]);
  });

  it('says nothing for a file never on disk', async () => {
    await step(() => store.newUntitledFile());
    answers = [true];
    await press('Delete', row('untitled:1')!);
    expect([store.buffers.value.size, backend.deleteEntry.mock.calls.length, messages]).toEqual([0, 0, []]);
  });

  it('deletes a folder of the OPEN tree with what is in it', async () => {
    await step(() => {
      store.createFolder('src');
      store.setBuffer('src/predict.ts', 'edited');
    });
    answers = [true];
    await press('Delete folder', row('src')!);
    expect(questions).toEqual(['Delete folder “src” and its contents?']);
    expect([store.buffers.value.size, store.createdFolders.value.size]).toEqual([0, 0]);
    expect(row('src/predict.ts', 'Sample project')).not.toBeNull();
  });

  it('deletes a sample file only on a yes', async () => {
    await press('Delete', row('src/editor.ts', 'Sample project')!);
    expect(row('src/editor.ts', 'Sample project')).not.toBeNull();
    answers = [true];
    await press('Delete', row('src/editor.ts', 'Sample project')!);
    expect([row('src/editor.ts', 'Sample project'), questions]).toEqual([null, ['Delete editor.ts? This cannot be undone.', 'Delete editor.ts? This cannot be undone.']]);
  });
});

describe('a press on a row', () => {
  it('shows a file already open at once, reads any other file on the press, and keeps the focus on other presses', async () => {
    // The browser lists a handle per entry; the shells list none, the path being the file.
    const listed: Record<string, unknown> = { 'proj/a.ts': 'ha', 'proj/b.ts': 'hb', 'proj/c.ts': 'hc' };
    backend.listedHandle.mockImplementation((path) => listed[path]);
    const read = { 'proj/a.ts': 'ha', 'proj/b.ts': 'hb', 'proj/d.ts': 'proj/d.ts' } as Record<string, string>;
    backend.openFolderEntry.mockImplementation(async (path) => ({ name: path.slice(5), path, content: path, handle: read[path] }));
    await step(() => {
      store.newUntitledFile();
      store.setOpenedFolder({ name: 'proj', entries: ['a', 'b', 'c', 'd'].map((n) => ({ name: `${n}.ts`, path: `proj/${n}.ts` })) });
      // Another file, picked, holds the path of entry c.
      store.openFileRecord({ name: 'c.ts', path: 'proj/c.ts', content: 'picked', handle: 'picked' });
    });
    // A click from a script comes without a press, and opens the entry.
    for (const path of ['proj/a.ts', 'proj/d.ts']) {
      await step(() => row(path, 'Opened folder')!.click());
      await settle();
    }
    const presses: { what: string; at: () => Element; button?: number }[] = [
      { what: 'OPEN tree file', at: () => row('untitled:1')!.querySelector('.tv-row-label')! },
      { what: 'sample file with a tab', at: () => row('src/predict.ts', 'Sample project')! },
      { what: 'sample file without a tab', at: () => row('src/editor.ts', 'Sample project')! },
      { what: 'entry read here', at: () => row('proj/a.ts', 'Opened folder')! },
      { what: 'entry read here, listed without a handle', at: () => row('proj/d.ts', 'Opened folder')! },
      { what: 'entry never read', at: () => row('proj/b.ts', 'Opened folder')! },
      { what: 'entry whose path another file holds', at: () => row('proj/c.ts', 'Opened folder')! },
      { what: 'OPEN tree folder', at: () => row('proj')! },
      { what: 'rename button of an open file', at: () => button('Rename', row('untitled:1')!) },
      { what: 'middle button on an open file', at: () => row('untitled:1')!, button: 1 },
    ];
    const seen: Record<string, [string, boolean]> = {};
    for (const { what, at, button = 0 } of presses) {
      const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, button });
      await step(() => at().dispatchEvent(event));
      await settle();
      seen[what] = [store.activePath.value, event.defaultPrevented];
    }
    expect(seen).toEqual({
      'OPEN tree file': ['untitled:1', true],
      'sample file with a tab': ['src/predict.ts', true],
      'sample file without a tab': ['src/editor.ts', true],
      'entry read here': ['proj/a.ts', true],
      'entry read here, listed without a handle': ['proj/d.ts', true],
      'entry never read': ['proj/b.ts', true],
      'entry whose path another file holds': ['proj/c.ts', true],
      'OPEN tree folder': ['proj/c.ts', false],
      'rename button of an open file': ['proj/c.ts', false],
      'middle button on an open file': ['proj/c.ts', true],
    });
    expect([backend.openFolderEntry.mock.calls.length, field()]).toEqual([4, null]);
  });
});

describe('opened folder', () => {
  beforeEach(() =>
    step(() =>
      store.setOpenedFolder({
        name: 'a-folder-with-a-long-name',
        entries: [
          { name: 'a.ts', path: 'proj/a.ts' },
          { name: 'b.ts', path: 'proj/b.ts' },
        ],
      }),
    ),
  );

  it('opens an entry and marks it active in every section', async () => {
    backend.openFolderEntry.mockResolvedValueOnce({ name: 'a.ts', path: 'proj/a.ts', content: 'a', handle: {} });
    await step(() => row('proj/a.ts', 'Opened folder')!.click());
    await settle();
    expect([store.activePath.value, row('proj/a.ts', 'Opened folder')!.classList.contains('tv-row-active')]).toEqual(['proj/a.ts', true]);
    expect(row('proj/a.ts')!.classList.contains('tv-row-active')).toBe(true);
  });

  it('does not open an entry that cannot be read', async () => {
    backend.openFolderEntry.mockResolvedValueOnce(null);
    await step(() => row('proj/a.ts', 'Opened folder')!.click());
    await settle();
    expect([store.activePath.value, store.buffers.value.size]).toEqual(['src/predict.ts', 0]);
  });

  it('refuses to rename an entry onto its neighbour', async () => {
    await press('Rename', row('proj/a.ts', 'Opened folder')!);
    await typeInField('b.ts', 'Enter');
    await settle();
    expect(rows('Opened folder')).toEqual(['a.ts', 'b.ts']);
    expect(backend.openFolderEntry).not.toHaveBeenCalled();
  });

  it('removes an entry that was never opened from disk too, by the handle its listing keeps, without reading it', async () => {
    backend.listedHandle.mockImplementation((path) => `handle ${path}`);
    backend.openFolderEntry.mockRejectedValue(new Error('not UTF-8'));
    answers = [true, true];
    await press('Delete', row('proj/a.ts', 'Opened folder')!);
    await press('Delete', row('proj/b.ts', 'Opened folder')!);
    expect(backend.deleteEntry.mock.calls.map(([record]) => record.handle)).toEqual(['handle proj/a.ts', 'handle proj/b.ts']);
    expect([rows('Opened folder'), store.buffers.value.size, backend.openFolderEntry.mock.calls.length]).toEqual([[], 0, 0]);
  });

  it('shows (empty) for a folder without files', async () => {
    await step(() => store.setOpenedFolder({ name: 'none', entries: [] }));
    expect(host.querySelector('.tv-explorer-empty')?.textContent).toBe('(empty)');
  });
});
