// One file, one editor, in the hosted page: the browser back-end over a disk the test holds, with
// a new handle object for every pick and listing. A file that comes in again under another path,
// by a pick, an entry of the opened folder or a Save As, is the tab already open; a file read
// without a handle keeps its text whatever the cloud holds of its name; a tab shown while a
// Save As onto its file is under way shows the text written; and a delete or a rename acts on its
// own file, the listing showing what is on disk.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { startHostedService } from '../servers/hostedService.mjs';
import { FakeFileSystem } from './fakeFileSystem';
import { startSignedInPage } from './hostedSession';
import { dropSelectionEvents, step, unmount, type Store } from './freshApp';
import { mountEditorPane, savedToDisk, shownText, typeAtEnd as typeText } from './paneTyping';

vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false, coarsePointer: false }));
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
let service: Service;
let token: string;
let store: Store;
let files: FakeFileSystem;

beforeAll(async () => {
  ({ service, token } = await startSignedInPage());
});
afterAll(() => service.close());

/** What the page told the user through its alert. */
let messages: string[];

beforeEach(async () => {
  dropSelectionEvents();
  localStorage.clear();
  files = new FakeFileSystem();
  files.install();
  messages = [];
  window.alert = ((message: string) => void messages.push(message)) as typeof window.alert;
  window.confirm = (() => true) as typeof window.confirm;
  store = await mountEditorPane();
});
afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

const shown = () => shownText(store);
const typeAtEnd = (text: string) => typeText(store, text);
const saved = savedToDisk;
async function openFolder(name: string): Promise<void> {
  const { pickAndOpenFolder } = await import('../../web/shell/pickAndOpen');
  files.picks.folder.push(name);
  await step(() => pickAndOpenFolder());
}
async function pick(place: string): Promise<void> {
  const { pickAndOpenFile } = await import('../../web/shell/pickAndOpen');
  files.picks.open.push(place);
  await step(() => pickAndOpenFile());
}
async function saveAs(place: string): Promise<void> {
  const { saveActiveFile } = await import('../../web/editor/activeFileSave');
  files.picks.save.push(place);
  await step(() => saveActiveFile(true));
}
const openEntry = (path: string) => step(() => store.openEntry(path));
const tabPaths = () => store.openTabs.value.map((tab) => tab.path);
const listing = () => store.openedFolder.value?.entries.map((entry) => entry.path);
/** Deletes, on a yes, a file of the OPEN section or an entry of the opened folder. */
async function deleteIn(section: 'open' | 'folder', path: string): Promise<void> {
  const { confirmDeleteEntry, confirmDeletePath } = await import('../../web/shell/explorer/deleteQuestions');
  await step(() => (section === 'open' ? confirmDeletePath(path) : confirmDeleteEntry(path)));
}
async function renameIn(section: 'open' | 'folder', path: string, to: string): Promise<void> {
  const { renameFolderEntry, renameOpenFile } = await import('../../web/shell/renameFile');
  await step(() => (section === 'open' ? renameOpenFile(path, to) : renameFolderEntry(path, to)));
}

describe('a file that comes in again under another path', () => {
  // README.md of folder proj is an entry "proj/README.md" and a pick "README.md": two paths of
  // one file. Typing after each way in must reach the one file, none of it lost.
  it.each<{ what: string; first: () => Promise<void>; again: () => Promise<void>; at: string }>([
    { what: 'an entry, then a pick of its file', first: () => openEntry('proj/README.md'), again: () => pick('proj/README.md'), at: 'proj/README.md' },
    { what: 'a pick, then an entry of its file', first: () => pick('proj/README.md'), again: () => openEntry('proj/README.md'), at: 'README.md' },
  ])('$what shows the tab open, and every key reaches the file', async ({ first, again, at }) => {
    files.disk.set('proj/README.md', 'base\n');
    await openFolder('proj');
    await first();
    await typeAtEnd('A');
    await again();
    expect([store.activePath.value, tabPaths().filter((path) => path.endsWith('README.md'))]).toEqual([at, [at]]);
    expect(shown()).toBe('base\nA');
    await typeAtEnd('B');
    await saved();
    await step(() => store.openPath(at));
    await typeAtEnd('C');
    await saved();
    expect(files.disk.get('proj/README.md')).toBe('base\nABC');
  });

  it('a Save As onto a file open as an entry writes into that tab, and typing in either tab keeps the other file', async () => {
    files.disk.set('proj/README.md', 'base\n');
    files.disk.set('proj/other.md', 'other\n');
    await openFolder('proj');
    await openEntry('proj/README.md');
    await typeAtEnd('A');
    await saved();
    await openEntry('proj/other.md');
    await typeAtEnd('X');
    await saveAs('proj/README.md');
    expect(tabPaths()).toEqual(['src/predict.ts', 'proj/README.md', 'proj/other.md']);
    await step(() => store.openPath('proj/README.md'));
    expect(shown()).toBe('other\nX');
    await typeAtEnd('C');
    await saved();
    await step(() => store.openPath('proj/other.md'));
    await typeAtEnd('Y');
    await saved();
    expect([files.disk.get('proj/README.md'), files.disk.get('proj/other.md')]).toEqual(['other\nXC', 'other\nXY']);
    // The text the Save As replaced stays restorable.
    const { readSnapshots } = await import('../../web/vcs/localStore');
    expect(readSnapshots('proj/README.md').map((s) => s.content)).toContain('base\nA');
  });
});

describe('an entry of a file open, pressed', () => {
  // A press on the entry's row shows its file in the same turn, so that the keys typed right
  // after reach it: nothing may wait for the browser's answer to a handle it has answered before.
  it.each<{ what: string; setUp: () => Promise<void>; at: string }>([
    {
      what: 'opened as the entry, while another file is open by a handle never compared with it',
      setUp: async () => {
        await openEntry('proj/README.md');
        await pick('elsewhere.md');
      },
      at: 'proj/README.md',
    },
    {
      what: 'picked by its bare name, once its entry was found to be it',
      setUp: async () => {
        await pick('proj/README.md');
        await openEntry('proj/README.md');
        await step(() => store.openPath('src/predict.ts'));
      },
      at: 'README.md',
    },
  ])('$what', async ({ setUp, at }) => {
    files.disk.set('proj/README.md', 'base\n');
    files.disk.set('elsewhere.md', 'elsewhere\n');
    await openFolder('proj');
    await setUp();
    expect(store.entryOpenAt('proj/README.md')).toBe(at);
    let shownAtOnce = '';
    await step(() => {
      const opening = store.openEntry('proj/README.md');
      shownAtOnce = store.activePath.value;
      return opening;
    });
    expect(shownAtOnce).toBe(at);
  });
});

describe('a tab shown while a Save As onto its file is under way', () => {
  // c.md is open in another tab; a.md is saved as c.md, and the write is held while the user
  // switches to c.md, whose editor is built before the write has been answered.
  /** Starts the Save As of a.md as c.md; answers the save once its write is held. */
  async function heldSaveAs(): Promise<{ saving: Promise<void> }> {
    files.disk.set('proj/a.md', 'alpha\n');
    files.disk.set('proj/c.md', 'gamma\n');
    await openFolder('proj');
    await openEntry('proj/c.md');
    await openEntry('proj/a.md');
    files.holdWrites = true;
    const { saveActiveFile } = await import('../../web/editor/activeFileSave');
    files.picks.save.push('proj/c.md');
    const saving = saveActiveFile(true);
    await vi.waitFor(() => expect(files.heldWrites).toHaveLength(1));
    return { saving };
  }

  it.each([
    { what: 'shows the text written', typed: '', away: false, editor: 'alpha\n?', version: 'gamma\n' },
    { what: 'keeps what is typed there meanwhile, and the text written as a version', typed: '!', away: false, editor: 'gamma\n!?', version: 'alpha\n' },
    { what: 'keeps what was typed there before the user left it, and the text written as a version', typed: '!', away: true, editor: 'gamma\n!?', version: 'alpha\n' },
  ])('$what, and its next save keeps it', async ({ typed, away, editor, version }) => {
    let finished = false;
    const saving = (await heldSaveAs()).saving.then(() => (finished = true));
    await step(() => store.openPath('proj/c.md'));
    expect(shown()).toBe('gamma\n');
    if (typed) await typeAtEnd(typed);
    if (away) await step(() => store.openPath('proj/a.md'));
    files.holdWrites = false;
    await step(async () => {
      for (const write of files.heldWrites) write();
      await saving;
    });
    expect(finished).toBe(true);
    // Before any other key, the disk holds the file's newest text.
    const { diskWritesSettled } = await import('../../web/account/savePipeline');
    await step(() => diskWritesSettled());
    expect(files.disk.get('proj/c.md')).toBe(editor.slice(0, -1));
    if (away) await step(() => store.openPath('proj/c.md'));
    await typeAtEnd('?');
    expect(shown()).toBe(editor);
    await saved();
    expect([files.disk.get('proj/c.md'), store.getBuffer('proj/c.md')]).toEqual([editor, editor]);
    const { readSnapshots } = await import('../../web/vcs/localStore');
    expect(readSnapshots('proj/c.md').map((s) => s.content)).toContain(version);
  });
  // The typing's own save starts while the Save As write is held: whichever lands last, the file
  // ends with the typing, which is the newest text, with no further key.
  it.each([
    { order: 'the Save As answered first', release: [0, 1] },
    { order: 'the typing written first', release: [1, 0] },
  ])('writes what is typed there while its save is under way, $order', async ({ release }) => {
    const { saving } = await heldSaveAs();
    await step(() => store.openPath('proj/c.md'));
    await typeAtEnd('!');
    const { flushEditorSave } = await import('../../web/editor/useFileEditor');
    await step(() => flushEditorSave());
    await vi.waitFor(() => expect(files.heldWrites).toHaveLength(2));
    files.holdWrites = false;
    await step(async () => {
      for (const write of release) files.heldWrites[write]();
      await saving;
    });
    const { diskWritesSettled } = await import('../../web/account/savePipeline');
    await step(() => diskWritesSettled());
    expect([files.disk.get('proj/c.md'), store.getBuffer('proj/c.md'), shown()]).toEqual(['gamma\n!', 'gamma\n!', 'gamma\n!']);
    const { readSnapshots } = await import('../../web/vcs/localStore');
    expect(readSnapshots('proj/c.md').map((s) => s.content)).toContain('alpha\n');
  });
});

/** A browser without the file pickers: the next pick reads `text` as `name` through a file input. */
function pickWithoutHandle(name: string, text: string): Promise<void> {
  delete (window as unknown as Record<string, unknown>).showOpenFilePicker;
  vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementationOnce(function (this: HTMLInputElement) {
    const file = { name, arrayBuffer: async () => new TextEncoder().encode(text).buffer };
    Object.defineProperty(this, 'files', { value: [file] });
    this.dispatchEvent(new Event('change'));
  });
  return step(async () => (await import('../../web/shell/pickAndOpen')).pickAndOpenFile());
}

describe('a file read without a handle, picked again under its name', () => {
  // Typing in a file that has no way to its disk is kept as a version of its name before the
  // text picked replaces it: in the editor only, before the typing pause, or in its buffer after,
  // saved too soon after the save before to be kept as a version on its own.
  it.each([
    { pause: false, again: 'disk\n' },
    { pause: false, again: 'changed\n' },
    { pause: true, again: 'disk\n' },
    { pause: true, again: 'changed\n' },
  ])('keeps the typing restorable (typing pause over: $pause, picked again: $again)', async ({ pause, again }) => {
    await pickWithoutHandle('notes.md', 'disk\n');
    await typeAtEnd('typed');
    await saved();
    await typeAtEnd(' line');
    if (pause) await saved();
    await pickWithoutHandle('notes.md', again);
    expect([store.activePath.value, shown(), tabPaths()]).toEqual(['notes.md', again, ['src/predict.ts', 'notes.md']]);
    const { listVersions } = await import('../../web/vcs/localStore');
    expect(listVersions('notes.md').map((version) => version.content)).toContain('disk\ntyped line');
  });
});

describe('a file that takes the path of a file typed in', () => {
  // docs/README.md of a folder docs is typed in, not saved yet, when another folder docs is
  // opened and its README.md opened.
  it('comes in clean, and the typing reaches the first file', async () => {
    files.disk.set('one/docs/README.md', 'one\n');
    files.disk.set('two/docs/README.md', 'two\n');
    await openFolder('one/docs');
    await openEntry('docs/README.md');
    await typeAtEnd('A');
    await openFolder('two/docs');
    await openEntry('docs/README.md');
    const tab = store.openTabs.value.find((open) => open.path === 'docs/README.md');
    expect([shown(), tab?.dirty, store.dirtyPaths.value.has('docs/README.md')]).toEqual(['two\n', false, false]);
    await saved();
    expect([files.disk.get('one/docs/README.md'), files.disk.get('two/docs/README.md')]).toEqual(['one\nA', 'two\n']);
  });
});

describe('a file read without a handle', () => {
  it('keeps the text just read, though the cloud holds another file of its name', async () => {
    const answer = await fetch(`${service.url}/api/files`, {
      method: 'PUT',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
      body: JSON.stringify({ path: 'README.md', content: 'another project\n', language: 'text' }),
    });
    expect(answer.ok).toBe(true);
    // A browser without the file pickers reads the file through a file input.
    delete (window as unknown as Record<string, unknown>).showOpenFilePicker;
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      const file = { name: 'README.md', arrayBuffer: async () => new TextEncoder().encode('mine\n').buffer };
      Object.defineProperty(this, 'files', { value: [file] });
      this.dispatchEvent(new Event('change'));
    });
    const reads: string[] = [];
    const realFetch = window.fetch.bind(window);
    vi.spyOn(window, 'fetch').mockImplementation((input, init) => {
      if ((init?.method ?? 'GET') === 'GET' && String(input).includes('/api/files?')) reads.push(String(input));
      return realFetch(input, init);
    });
    const { pickAndOpenFile } = await import('../../web/shell/pickAndOpen');
    await step(() => pickAndOpenFile());
    expect([store.activePath.value, shown(), reads]).toEqual(['README.md', 'mine\n', []]);
    await typeAtEnd('!');
    await saved();
    const { cloudSavesSettled } = await import('../../web/account/cloudFiles');
    await cloudSavesSettled();
    expect(service.account(token).files.get('README.md')?.content).toBe('mine\n!');
  });
});

describe('a delete of a file of the opened folder', () => {
  // Folder proj holds a.txt and b.txt. The delete removes a.txt, or says it could not, and the
  // listing shows what is on disk either way.
  it.each<{ what: string; setUp: () => Promise<void>; section: 'open' | 'folder'; path: string; removed: boolean; message: string[] }>([
    { what: 'opened', setUp: () => openEntry('proj/a.txt'), section: 'folder', path: 'proj/a.txt', removed: true, message: [] },
    {
      what: 'renamed in the workspace, from its row',
      setUp: () => renameIn('folder', 'proj/a.txt', 'proj/c.txt'),
      section: 'folder',
      path: 'proj/c.txt',
      removed: true,
      message: [],
    },
    {
      what: 'opened and renamed in the workspace, from the OPEN section',
      setUp: () => openEntry('proj/a.txt').then(() => renameIn('folder', 'proj/a.txt', 'proj/c.txt')),
      section: 'open',
      path: 'proj/c.txt',
      removed: true,
      message: [],
    },
    { what: 'never opened, its text not UTF-8', setUp: async () => void files.notUtf8.add('proj/a.txt'), section: 'folder', path: 'proj/a.txt', removed: true, message: [] },
    {
      what: 'opened, its removal refused',
      setUp: () => openEntry('proj/a.txt').then(() => void files.refusedRemovals.add('proj/a.txt')),
      section: 'folder',
      path: 'proj/a.txt',
      removed: false,
      message: ['a.txt could not be deleted from disk.'],
    },
    {
      what: 'renamed in the workspace, its removal refused',
      setUp: () => renameIn('folder', 'proj/a.txt', 'proj/c.txt').then(() => void files.refusedRemovals.add('proj/a.txt')),
      section: 'open',
      path: 'proj/c.txt',
      removed: false,
      message: ['c.txt could not be deleted from disk.'],
    },
  ])('$what', async ({ setUp, section, path, removed, message }) => {
    files.disk.set('proj/a.txt', 'a\n');
    files.disk.set('proj/b.txt', 'b\n');
    await openFolder('proj');
    await setUp();
    await deleteIn(section, path);
    expect([files.disk.has('proj/a.txt'), messages, tabPaths()]).toEqual([!removed, message, ['src/predict.ts']]);
    expect(listing()).toEqual(removed ? ['proj/b.txt'] : [path, 'proj/b.txt']);
    if (!removed) {
      // Still listed, it opens its file again.
      await openEntry(path);
      expect([store.activePath.value, shown()]).toEqual([path, 'a\n']);
    }
    await openFolder('proj');
    expect(listing()).toEqual(removed ? ['proj/b.txt'] : ['proj/a.txt', 'proj/b.txt']);
  });
});

describe('a file of the OPEN section that holds the path of an entry of another file', () => {
  // x.txt, picked and renamed in the workspace to w/a.txt, while folder w holds a.txt on disk.
  async function renamedOntoEntry(): Promise<void> {
    files.disk.set('w/x.txt', 'x\n');
    files.disk.set('w/a.txt', 'a\n');
    await pick('w/x.txt');
    await renameIn('open', 'x.txt', 'w/a.txt');
    await openFolder('w');
  }

  it('deleted, removes its own file, and the listing keeps a.txt', async () => {
    await renamedOntoEntry();
    await deleteIn('open', 'w/a.txt');
    expect([[...files.disk.keys()], listing(), messages]).toEqual([['w/a.txt'], ['w/a.txt'], []]);
  });

  it('renamed, leaves the listing as it is', async () => {
    await renamedOntoEntry();
    await renameIn('open', 'w/a.txt', 'w/b.txt');
    expect([store.getBuffer('w/b.txt'), listing()]).toEqual(['x\n', ['w/a.txt', 'w/x.txt']]);
  });
});

describe('a file of the OPEN section from a folder opened before another of one name', () => {
  // docs/README.md of a first folder docs is open when a second folder docs is opened.
  async function secondFolder(): Promise<void> {
    files.disk.set('one/docs/README.md', 'one\n');
    files.disk.set('two/docs/README.md', 'two\n');
    await openFolder('one/docs');
    await openEntry('docs/README.md');
    await openFolder('two/docs');
  }

  it('deleted, closes, removes nothing and says so, and the second folder keeps its entry', async () => {
    await secondFolder();
    await deleteIn('open', 'docs/README.md');
    expect([files.disk.size, listing(), tabPaths(), messages]).toEqual([2, ['docs/README.md'], ['src/predict.ts'], ['README.md could not be deleted from disk.']]);
  });

  it('renamed, leaves the second folder its entry', async () => {
    await secondFolder();
    await renameIn('open', 'docs/README.md', 'docs/OLD.md');
    await openEntry('docs/README.md');
    expect([store.getBuffer('docs/OLD.md'), listing(), shown()]).toEqual(['one\n', ['docs/README.md'], 'two\n']);
  });
});
