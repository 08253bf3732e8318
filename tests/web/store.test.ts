import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileRecord, FolderListing } from '../../web/shell/files';
import { MemoryStorage } from './memoryStorage';

type Store = typeof import('../../web/shell/store');

let store: Store;

/** A fresh store, created the way the page creates it: at load, from what is saved. */
async function loadStore(options: { width?: number; saved?: Record<string, string>; storage?: Storage } = {}) {
  vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(options.width ?? 1200);
  const storage = options.storage ?? new MemoryStorage();
  for (const [key, value] of Object.entries(options.saved ?? {})) storage.setItem(key, value);
  vi.stubGlobal('localStorage', storage);
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.style.removeProperty('--accent');
  vi.resetModules();
  store = await import('../../web/shell/store');
  return store;
}

const record = (path: string, handle?: unknown): FileRecord => ({
  name: path.slice(path.lastIndexOf('/') + 1),
  path,
  content: `text of ${path}`,
  ...(handle === undefined ? {} : { handle }),
});

const tabPaths = () => store.openTabs.value.map((tab) => tab.path);

beforeEach(() => loadStore());
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.doUnmock('../../web/shell/platform');
  vi.doUnmock('../../web/shell/files');
});

describe('start of a page', () => {
  it.each([
    { width: 639, narrow: true, sidebarOpen: false },
    { width: 640, narrow: false, sidebarOpen: true },
    { width: 0, narrow: false, sidebarOpen: true },
  ])('a window $width px wide: narrow $narrow, explorer open $sidebarOpen', async ({ width, narrow, sidebarOpen }) => {
    await loadStore({ width });
    expect([store.narrow.value, store.sidebarOpen.value]).toEqual([narrow, sidebarOpen]);
  });

  it('clears narrow when the window widens but leaves the explorer closed', async () => {
    await loadStore({ width: 639 });
    vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1000);
    store.updateNarrow();
    expect([store.narrow.value, store.sidebarOpen.value]).toEqual([false, false]);
  });

  it('starts with the sample file as the only tab', () => {
    expect(store.activePath.value).toBe('src/predict.ts');
    expect(store.openTabs.value).toEqual([{ path: 'src/predict.ts', dirty: false }]);
    expect(store.cursorPosition.value).toEqual({ ln: 9, col: 28 });
  });
});

describe('saved preferences', () => {
  it.each<{ saved: Record<string, string>; theme: string; accent: string; autoSync: boolean }>([
    { saved: {}, theme: 'dark', accent: '#ff6400', autoSync: true },
    { saved: { 'tovren.theme': 'light', 'tovren.accent': '#3ddc97' }, theme: 'light', accent: '#3ddc97', autoSync: true },
    // An unknown theme would match neither theme's colours.
    { saved: { 'tovren.theme': 'solarized' }, theme: 'dark', accent: '#ff6400', autoSync: true },
    { saved: { 'tovren.autoSync': 'false' }, theme: 'dark', accent: '#ff6400', autoSync: false },
    { saved: { 'tovren.autoSync': 'FALSE' }, theme: 'dark', accent: '#ff6400', autoSync: true },
  ])('$saved gives $theme, $accent, auto-sync $autoSync, applied at load', async ({ saved, theme, accent, autoSync }) => {
    await loadStore({ saved });
    expect([store.theme.value, store.accent.value, store.autoSync.value]).toEqual([theme, accent, autoSync]);
    expect(document.documentElement.getAttribute('data-theme')).toBe(theme);
    expect(document.documentElement.style.getPropertyValue('--accent')).toBe(accent);
  });

  it('falls back to the defaults when storage cannot be read', async () => {
    await loadStore({ storage: new MemoryStorage(true) });
    expect([store.theme.value, store.accent.value, store.autoSync.value]).toEqual(['dark', '#ff6400', true]);
  });

  it('saves and applies a change', () => {
    store.setTheme('light');
    store.setAccent('#82aaff');
    store.setAutoSync(false);
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(document.documentElement.style.getPropertyValue('--accent')).toBe('#82aaff');
    expect(['tovren.theme', 'tovren.accent', 'tovren.autoSync'].map((key) => localStorage.getItem(key))).toEqual([
      'light',
      '#82aaff',
      'false',
    ]);
  });

  it('keeps a change in memory when storage refuses it', async () => {
    await loadStore({ storage: new MemoryStorage(true) });
    expect(() => store.setTheme('light')).not.toThrow();
    expect(store.theme.value).toBe('light');
  });
});

describe('openPath and recent files', () => {
  it('adds no second tab but moves the path to the front of the recent files', () => {
    store.openPath('a.ts');
    store.openPath('b.ts');
    store.openPath('a.ts');
    expect(tabPaths()).toEqual(['src/predict.ts', 'a.ts', 'b.ts']);
    expect(store.recentFiles.value.map((entry) => entry.path)).toEqual(['a.ts', 'b.ts']);
    expect(store.activePath.value).toBe('a.ts');
  });

  it('keeps the eight newest recent files', () => {
    for (let i = 1; i <= 9; i += 1) store.openPath(`f${i}.ts`);
    const recent = store.recentFiles.value.map((entry) => entry.path);
    expect(recent).toEqual(['f9.ts', 'f8.ts', 'f7.ts', 'f6.ts', 'f5.ts', 'f4.ts', 'f3.ts', 'f2.ts']);
  });

  it('starts a tab dirty when its path already has unsaved edits', () => {
    store.dirtyPaths.value = new Set(['a.ts']);
    store.openPath('a.ts');
    expect(store.openTabs.value.at(-1)).toEqual({ path: 'a.ts', dirty: true });
  });

  it('returns to the editor and, when narrow, closes the explorer', async () => {
    await loadStore({ width: 500 });
    store.sidebarOpen.value = true;
    store.setView('diff');
    store.openPath('a.ts');
    expect([store.activeView.value, store.sidebarOpen.value, store.mobileTab.value]).toEqual(['editor', false, 'files']);
  });

  it('switches the phone layout to the editor tab in the mobile shell', async () => {
    vi.doMock('../../web/shell/platform', async (original) => ({
      ...(await original<typeof import('../../web/shell/platform')>()),
      isMobileShell: true,
    }));
    await loadStore();
    store.openPath('a.ts');
    expect(store.mobileTab.value).toBe('editor');
  });
});

describe('buffers and untitled files', () => {
  it('tells an empty buffer from a missing one', () => {
    store.setBuffer('a.ts', '');
    expect([store.getBuffer('a.ts'), store.getBuffer('b.ts')]).toEqual(['', null]);
  });

  it.each([
    { folder: undefined, first: 'untitled:1', second: 'untitled:2' },
    { folder: 'notes//', first: 'notes/untitled-1', second: 'notes/untitled-2' },
  ])('new untitled files in $folder are $first, $second', ({ folder, first, second }) => {
    expect(store.newUntitledFile(folder).path).toBe(first);
    expect(store.newUntitledFile(folder).path).toBe(second);
    expect([store.getBuffer(first), store.activePath.value]).toEqual(['', second]);
    expect(store.fileRecords.value.size).toBe(0);
  });

  it.each([
    { folder: undefined, taken: 'untitled:2', third: 'untitled:3' },
    { folder: 'notes', taken: 'notes/untitled-2', third: 'notes/untitled-3' },
  ])('skips $taken once a file was renamed onto it, keeping that file whole', ({ folder, taken, third }) => {
    store.newUntitledFile(folder);
    store.openFileRecord(record('/w/a.ts', '/w/a.ts'));
    store.renamePath('/w/a.ts', taken);
    expect(store.newUntitledFile(folder).path).toBe(third);
    expect([store.getBuffer(taken), store.getFileRecord(taken)?.handle, store.activePath.value]).toEqual([
      'text of /w/a.ts',
      '/w/a.ts',
      third,
    ]);
    expect(store.openTabs.value.filter((tab) => tab.path === taken)).toHaveLength(1);
  });

  it('replaces the buffer map instead of changing it', () => {
    const before = store.buffers.value;
    store.setBuffer('a.ts', 'x');
    expect(before.has('a.ts')).toBe(false);
  });
});

describe('folders made in the explorer', () => {
  it.each([
    ['  a / b \\ c  ', 'a/b/c'],
    ['/a//b/', 'a/b'],
    [' / \\ ', ''],
    ['', ''],
  ])('normalizeFolderPath(%j) is %j', (text, folder) => {
    expect(store.normalizeFolderPath(text)).toBe(folder);
  });

  it('refuses a name of blanks and slashes', () => {
    expect(store.createFolder(' / ')).toBeNull();
    expect(store.createdFolders.value.size).toBe(0);
  });

  it('deletes a folder with its subfolders and files, and nothing that merely shares the prefix', () => {
    for (const folder of ['a', 'a/b', 'ab']) store.createFolder(folder);
    for (const path of ['a/x.ts', 'a/b/y.ts', 'ab/z.ts']) store.openFileRecord(record(path));
    store.deleteFolder('a');
    expect([...store.createdFolders.value]).toEqual(['ab']);
    expect([...store.buffers.value.keys()]).toEqual(['ab/z.ts']);
    expect(tabPaths()).toEqual(['src/predict.ts', 'ab/z.ts']);
  });
});

describe('closePath', () => {
  const openFour = () => ['a', 'b', 'c'].forEach((name) => store.openPath(`${name}.ts`));

  it.each([
    { case: 'the active tab at index 2 of 4', active: 'b.ts', close: 'b.ts', next: 'c.ts' },
    { case: 'the active last tab', active: 'c.ts', close: 'c.ts', next: 'b.ts' },
    { case: 'an active path without a tab', active: 'loose.ts', close: 'loose.ts', next: 'c.ts' },
    { case: 'a tab that is not active', active: 'a.ts', close: 'b.ts', next: 'a.ts' },
  ])('closing $case makes $next active', ({ active, close, next }) => {
    openFour();
    store.setActivePath(active);
    store.closePath(close);
    expect(store.activePath.value).toBe(next);
    expect(tabPaths()).not.toContain(close);
  });

  it('keeps the closed path active when no tab remains', () => {
    store.closePath('src/predict.ts');
    expect([store.openTabs.value, store.activePath.value]).toEqual([[], 'src/predict.ts']);
  });

  it('drops the buffer, record and dirty mark, and leaves the folder entry of the file on disk', () => {
    const listing: FolderListing = { name: 'proj', entries: [{ name: 'a.ts', path: 'proj/a.ts' }] };
    store.setOpenedFolder(listing);
    store.openFileRecord(record('proj/a.ts', 'handle'));
    store.dirtyPaths.value = new Set(['proj/a.ts']);
    store.closePath('proj/a.ts');
    expect([store.buffers.value.size, store.fileRecords.value.size, store.dirtyPaths.value.size]).toEqual([0, 0, 0]);
    expect(store.openedFolder.value).toBe(listing);
  });

  it('does nothing for a path it does not know', () => {
    const tabs = store.openTabs.value;
    store.closePath('nowhere.ts');
    expect(store.openTabs.value).toBe(tabs);
  });
});

describe('renamePath', () => {
  it('moves buffer, record, tab, dirty mark, folder entry and active path', () => {
    store.setOpenedFolder({ name: 'proj', entries: [{ name: 'a.ts', path: 'proj/a.ts' }] });
    store.openFileRecord(record('proj/a.ts', 'handle'));
    store.setBuffer('other.ts', '');
    store.openPath('other.ts');
    store.setActivePath('proj/a.ts');
    store.dirtyPaths.value = new Set(['proj/a.ts']);

    store.renamePath('proj/a.ts', 'proj/lib/b.ts', 'proj/a.ts');

    expect([...store.buffers.value.keys()]).toEqual(['other.ts', 'proj/lib/b.ts']);
    expect(store.getFileRecord('proj/lib/b.ts')).toEqual({ ...record('proj/a.ts', 'handle'), name: 'b.ts', path: 'proj/lib/b.ts' });
    expect(tabPaths()).toEqual(['src/predict.ts', 'proj/lib/b.ts', 'other.ts']);
    expect([...store.dirtyPaths.value]).toEqual(['proj/lib/b.ts']);
    expect(store.openedFolder.value?.entries).toEqual([{ name: 'b.ts', path: 'proj/lib/b.ts' }]);
    expect(store.activePath.value).toBe('proj/lib/b.ts');
  });

  it('names a renamed record by the whole path when it has no "/"', () => {
    store.openFileRecord(record('C:\\work\\a.ts', 'C:\\work\\a.ts'));
    store.renamePath('C:\\work\\a.ts', 'b.ts');
    expect(store.getFileRecord('b.ts')?.name).toBe('b.ts');
  });

  it.each([
    { case: 'the same path', to: 'a.ts' },
    { case: 'an empty path', to: '' },
    // Renaming onto a file the workspace holds would overwrite its text.
    { case: 'a path with a buffer', to: 'b.ts' },
    { case: 'a path with a tab', to: 'src/predict.ts' },
  ])('changes nothing when renaming to $case', ({ to }) => {
    store.openFileRecord(record('a.ts', 'handle'));
    store.openFileRecord(record('b.ts'));
    const before = [store.buffers.value, store.fileRecords.value, store.openTabs.value, store.activePath.value];
    store.renamePath('a.ts', to);
    expect([store.buffers.value, store.fileRecords.value, store.openTabs.value, store.activePath.value]).toEqual(before);
    expect(store.getBuffer('b.ts')).toBe('text of b.ts');
  });
});

describe('sample files', () => {
  it('keeps one entry per sample path through repeated renames', () => {
    store.renameDemoFile('src/model.ts', 'src/core.ts');
    store.renameDemoFile('src/core.ts', 'src/engine.ts');
    expect([...store.demoRenames.value]).toEqual([['src/model.ts', 'src/engine.ts']]);
  });

  it('records no sample rename that the workspace refuses', () => {
    store.renameDemoFile('src/model.ts', 'src/predict.ts');
    expect(store.demoRenames.value.size).toBe(0);
  });

  it('deletes a sample file and closes it', () => {
    store.deleteDemoFile('src/predict.ts');
    expect([...store.demoDeletions.value]).toEqual(['src/predict.ts']);
    expect(store.openTabs.value).toEqual([]);
  });
});

describe('file records and folder entries', () => {
  // A text read from disk is known by its record, with a handle or without (read through a file input).
  it('keeps the record of every file read from disk', () => {
    store.openFileRecord(record('picked.ts'));
    store.openFileRecord(record('/home/me/a.ts', '/home/me/a.ts'));
    expect([...store.fileRecords.value.keys()]).toEqual(['picked.ts', '/home/me/a.ts']);
    expect(tabPaths()).toEqual(['src/predict.ts', 'picked.ts', '/home/me/a.ts']);
  });

  // A file that cannot be read does not open: an empty buffer would be saved over the real file.
  it.each([
    { case: 'read', answer: async () => record('proj/a.ts', 'handle'), buffer: 'text of proj/a.ts', records: 1, active: 'proj/a.ts', reads: 1 },
    { case: 'unreadable', answer: async () => null, buffer: null, records: 0, active: 'src/predict.ts', reads: 2 },
    { case: 'failing', answer: () => Promise.reject(new Error('no back-end')), buffer: null, records: 0, active: 'src/predict.ts', reads: 2 },
  ])('opens a $case entry', async ({ answer, buffer, records, active, reads }) => {
    const openFolderEntry = vi.fn(answer);
    vi.doMock('../../web/shell/files', async (original) => ({
      ...(await original<typeof import('../../web/shell/files')>()),
      openFolderEntry,
    }));
    await loadStore();
    await store.openEntry('proj/a.ts');
    expect([store.getBuffer('proj/a.ts'), store.fileRecords.value.size, store.activePath.value, tabPaths()]).toEqual([
      buffer,
      records,
      active,
      active === 'proj/a.ts' ? ['src/predict.ts', 'proj/a.ts'] : ['src/predict.ts'],
    ]);
    await store.openEntry('proj/a.ts');
    expect(openFolderEntry).toHaveBeenCalledTimes(reads);
  });
});

describe('an entry opened twice at once', () => {
  it('keeps what was typed while the second read was on its way', async () => {
    let answer: ((record: FileRecord) => void) | undefined;
    vi.doMock('../../web/shell/files', async (original) => ({
      ...(await original<typeof import('../../web/shell/files')>()),
      openFolderEntry: () => new Promise<FileRecord>((resolve) => (answer = resolve)),
    }));
    await loadStore();
    const late = store.openEntry('proj/a.ts');
    await vi.waitFor(() => expect(answer).toBeDefined());
    store.openFileRecord(record('proj/a.ts', 'handle'));
    store.setBuffer('proj/a.ts', 'typed since');
    answer!(record('proj/a.ts', 'handle'));
    await late;
    expect([store.getBuffer('proj/a.ts'), store.getFileRecord('proj/a.ts')?.handle, tabPaths()]).toEqual([
      'typed since',
      'handle',
      ['src/predict.ts', 'proj/a.ts'],
    ]);
  });
});

describe('opened folder', () => {
  const listing: FolderListing = { name: 'proj', entries: [{ name: 'a.ts', path: '/home/me/proj/a.ts' }] };

  it.each([
    { shell: false, repoRoot: null },
    { shell: true, repoRoot: '/home/me/proj' },
  ])('opening a folder clears the git state (shell: $shell)', async ({ shell, repoRoot }) => {
    vi.doMock('../../web/shell/platform', async (original) => ({
      ...(await original<typeof import('../../web/shell/platform')>()),
      isWeb: !shell,
    }));
    await loadStore();
    store.selectedGitFile.value = 'a.ts';
    store.gitStatus.value = { branch: 'main', ahead: 0, behind: 0, files: [] };
    store.setOpenedFolder(listing);
    expect([store.openedFolder.value, store.repoRoot.value, store.gitStatus.value, store.selectedGitFile.value]).toEqual([
      listing,
      repoRoot,
      null,
      null,
    ]);
  });

  it('closing the folder keeps its buffers and tabs', () => {
    store.setOpenedFolder(listing);
    store.openFileRecord(record('/home/me/proj/a.ts', '/home/me/proj/a.ts'));
    store.closeFolder();
    expect([store.openedFolder.value, store.repoRoot.value]).toEqual([null, null]);
    expect(tabPaths()).toContain('/home/me/proj/a.ts');
    expect(store.getBuffer('/home/me/proj/a.ts')).not.toBeNull();
  });
});
