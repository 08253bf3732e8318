// One file, one editor, in the desktop shell: the native back-end over a disk the test holds. An
// entry of the opened folder names the file on disk at its path, also when a file renamed in the
// workspace holds that path; and the old name on disk of a renamed file, picked again, is the tab
// already open.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dropSelectionEvents, step, unmount, type Store } from './freshApp';
import { answerBar, mountEditorPane, savedToDisk, shownText, typeAtEnd as typeText } from './paneTyping';
import { installShellDisk } from './shellDisk';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false, coarsePointer: false }));
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

let store: Store;
const disk = new Map<string, string>();
/** Symbolic links on the disk, each with the path it leads to. */
const links = new Map<string, string>();
/** What the next dialogs answer, in turn: a path for a pick, a yes or no for a question. */
const dialogs: unknown[] = [];

beforeEach(async () => {
  dropSelectionEvents();
  localStorage.clear();
  disk.clear();
  links.clear();
  dialogs.length = 0;
  installShellDisk(disk, () => dialogs.shift() ?? null, links);
  // The shell's start script answers confirm through its dialog, later.
  window.confirm = (() => Promise.resolve(dialogs.shift() === true)) as unknown as typeof window.confirm;
  store = await mountEditorPane();
});
afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

const shown = () => shownText(store);
const listing = () => store.openedFolder.value?.entries.map((entry) => entry.path);
const typeAtEnd = (text: string) => typeText(store, text);
const saved = savedToDisk;
async function pick(path: string): Promise<void> {
  const { pickAndOpenFile } = await import('../../web/shell/pickAndOpen');
  dialogs.push(path);
  await step(() => pickAndOpenFile());
}
async function openFolder(path: string): Promise<void> {
  const { pickAndOpenFolder } = await import('../../web/shell/pickAndOpen');
  dialogs.push(path);
  await step(() => pickAndOpenFolder());
}
async function rename(path: string, to: string): Promise<void> {
  const { renameOpenFile } = await import('../../web/shell/renameFile');
  await step(() => renameOpenFile(path, to));
}
async function deleteOpenFile(path: string): Promise<void> {
  const { confirmDeletePath } = await import('../../web/shell/explorer/deleteQuestions');
  dialogs.push(true);
  await step(() => confirmDeletePath(path));
}
async function renameEntry(path: string, to: string): Promise<void> {
  const { renameFolderEntry } = await import('../../web/shell/renameFile');
  await step(() => renameFolderEntry(path, to));
}
async function deleteEntry(path: string): Promise<void> {
  const { confirmDeleteEntry } = await import('../../web/shell/explorer/deleteQuestions');
  dialogs.push(true);
  await step(() => confirmDeleteEntry(path));
}

// x.ts, typed in, is renamed in the workspace to a.ts while /w/a.ts exists on disk; then /w is
// opened. Its a.ts entry is the file on disk at /w/a.ts.
async function renamedOntoEntry(): Promise<void> {
  disk.set('/w/x.ts', 'x\n');
  disk.set('/w/a.ts', 'a\n');
  await pick('/w/x.ts');
  await typeAtEnd('X');
  await rename('/w/x.ts', '/w/a.ts');
  await openFolder('/w');
}

// Entry a.ts is renamed to c.ts; then c.ts, made on disk since, is picked and takes the path. The
// entry is still a.ts's.
async function takenFromEntry(): Promise<void> {
  disk.set('/w/a.ts', 'a\n');
  await openFolder('/w');
  await step(() => store.openEntry('/w/a.ts'));
  const { renameFolderEntry } = await import('../../web/shell/renameFile');
  await step(() => renameFolderEntry('/w/a.ts', '/w/c.ts'));
  disk.set('/w/c.ts', 'c\n');
  await pick('/w/c.ts');
}

describe('an entry whose path a file renamed in the workspace holds', () => {
  it('opens the file on disk, whose keys reach it alone, and deleting it removes it alone', async () => {
    await renamedOntoEntry();
    await step(() => store.openEntry('/w/a.ts'));
    expect(shown()).toBe('a\n');
    await typeAtEnd('!');
    await saved();
    expect(Object.fromEntries(disk)).toEqual({ '/w/x.ts': 'x\nX', '/w/a.ts': 'a\n!' });
    await deleteEntry('/w/a.ts');
    expect(Object.fromEntries(disk)).toEqual({ '/w/x.ts': 'x\nX' });
  });

  it('deleted before it is opened, removes the file on disk at its path, and the renamed file stays open', async () => {
    await renamedOntoEntry();
    await deleteEntry('/w/a.ts');
    expect(Object.fromEntries(disk)).toEqual({ '/w/x.ts': 'x\nX' });
    expect([store.activePath.value, shown()]).toEqual(['/w/a.ts', 'x\nX']);
    await typeAtEnd('Y');
    await saved();
    expect(Object.fromEntries(disk)).toEqual({ '/w/x.ts': 'x\nXY' });
  });
});

describe('a file of the OPEN section that holds the path of an entry of another file', () => {
  // Deleted or renamed there, it acts on its own file; the listing shows what is on disk.
  const cases = [
    {
      what: 'renamed in the workspace onto the entry',
      setUp: renamedOntoEntry,
      path: '/w/a.ts',
      deleted: { disk: { '/w/a.ts': 'a\n' }, listing: ['/w/a.ts'] },
      renamed: { text: 'x\nX', listing: ['/w/a.ts', '/w/x.ts'] },
    },
    {
      what: 'picked under the path an entry was renamed to',
      setUp: takenFromEntry,
      path: '/w/c.ts',
      deleted: { disk: { '/w/a.ts': 'a\n' }, listing: ['/w/c.ts'] },
      renamed: { text: 'c\n', listing: ['/w/c.ts'] },
    },
  ];

  it.each(cases)('$what, deleted, removes its own file alone', async ({ setUp, path, deleted }) => {
    await setUp();
    await deleteOpenFile(path);
    expect({ disk: Object.fromEntries(disk), listing: listing() }).toEqual(deleted);
  });

  it.each(cases)('$what, renamed, leaves the listing as it is', async ({ setUp, path, renamed }) => {
    await setUp();
    await rename(path, '/w/z.ts');
    expect({ text: store.getBuffer('/w/z.ts'), listing: listing() }).toEqual(renamed);
  });
});

describe('a renamed file whose old name on disk comes in again', () => {
  // Renamed in the workspace only, the file still writes to its old name on disk: a pick or an
  // entry of that name is the same file.
  it.each<{ what: string; again: () => Promise<void> }>([
    { what: 'picked', again: () => pick('/w/x.ts') },
    { what: 'as an entry of its folder', again: () => openFolder('/w').then(() => step(() => store.openEntry('/w/x.ts'))) },
  ])('$what, shows the tab open, and every key reaches the file', async ({ again }) => {
    disk.set('/w/x.ts', 'x\n');
    await pick('/w/x.ts');
    await typeAtEnd('A');
    await rename('/w/x.ts', '/w/y.ts');
    await again();
    expect([store.activePath.value, [...store.buffers.value.keys()].filter((path) => path.startsWith('/w/'))]).toEqual(['/w/y.ts', ['/w/y.ts']]);
    expect(shown()).toBe('x\nA');
    await typeAtEnd('B');
    await saved();
    expect(Object.fromEntries(disk)).toEqual({ '/w/x.ts': 'x\nAB' });
  });

  // The entry's own file is the one open under the new name: a delete or a rename of the entry acts
  // on it. Where that name is another file's on disk, listed too, that file and its entry stay.
  const deleted = { what: 'deleted', act: () => deleteEntry('/w/x.ts'), disk: {}, buffers: [], entries: [] };
  const renamed = {
    what: 'renamed',
    act: () => renameEntry('/w/x.ts', '/w/z.ts'),
    disk: { '/w/x.ts': 'x\nA!' },
    buffers: ['/w/z.ts'],
    entries: ['/w/z.ts'],
  };
  it.each<{ what: string; act: () => Promise<void>; disk: Record<string, string>; buffers: string[]; entries: string[]; onto: string }>([
    { ...deleted, onto: '/w/y.ts' },
    { ...renamed, onto: '/w/y.ts' },
    { ...deleted, onto: '/w/a.ts', disk: { '/w/a.ts': 'a\n' }, entries: ['/w/a.ts'] },
    { ...renamed, onto: '/w/a.ts', disk: { ...renamed.disk, '/w/a.ts': 'a\n' }, entries: ['/w/a.ts', '/w/z.ts'] },
  ])('as an entry $what, acts on the tab open under $onto', async ({ act, disk: after, buffers, entries, onto }) => {
    disk.set('/w/x.ts', 'x\n');
    if (onto === '/w/a.ts') disk.set(onto, 'a\n');
    await pick('/w/x.ts');
    await typeAtEnd('A');
    await rename('/w/x.ts', onto);
    await openFolder('/w');
    await act();
    await typeAtEnd('!');
    await saved();
    expect(Object.fromEntries(disk)).toEqual(after);
    expect([...store.buffers.value.keys()].filter((path) => path.startsWith('/w/'))).toEqual(buffers);
    expect(store.openedFolder.value?.entries.map((entry) => entry.path).sort()).toEqual(entries);
  });
});

describe('a link to a file', () => {
  // CLAUDE.md is a link to AGENTS.md beside it, as in many repositories.
  const AGENTS = '/w/AGENTS.md';
  const CLAUDE = '/w/CLAUDE.md';
  const entry = (path: string) => () => step(() => store.openEntry(path));
  beforeEach(async () => {
    disk.set(AGENTS, 'rules\n');
    links.set(CLAUDE, AGENTS);
    await openFolder('/w');
  });

  it.each<{ what: string; first: () => Promise<void>; openAt: string; then: (() => Promise<void>)[] }>([
    { what: 'the file, then the link', first: entry(AGENTS), openAt: AGENTS, then: [entry(CLAUDE), () => pick(CLAUDE)] },
    { what: 'the link, then the file', first: entry(CLAUDE), openAt: CLAUDE, then: [entry(AGENTS), () => pick(AGENTS)] },
  ])('opened as $what, is one file in one editor, and the link stays a link', async ({ first, openAt, then }) => {
    await first();
    await typeAtEnd('1');
    for (const [index, open] of then.entries()) {
      await open();
      expect([store.activePath.value, shown()]).toEqual([openAt, `rules\n1${'23'.slice(0, index)}`]);
      await typeAtEnd(String(index + 2));
    }
    await saved();
    expect([Object.fromEntries(disk), Object.fromEntries(links)]).toEqual([{ [AGENTS]: 'rules\n123' }, { [CLAUDE]: AGENTS }]);
    expect([[...store.buffers.value.keys()], store.openedFolder.value?.entries.map((listed) => listed.name)]).toEqual([[openAt], ['AGENTS.md', 'CLAUDE.md']]);
  });

  it.each<{ what: string; act: () => Promise<void>; disk: Record<string, string>; links: Record<string, string>; listed: string[] }>([
    { what: "the link's entry deleted removes the link only", act: () => deleteEntry(CLAUDE), disk: { [AGENTS]: 'rules\n1' }, links: {}, listed: [AGENTS] },
    {
      what: "the link's entry renamed renames that entry only, which still leads to the file",
      act: async () => {
        await renameEntry(CLAUDE, '/w/LINK.md');
        await entry('/w/LINK.md')();
      },
      disk: { [AGENTS]: 'rules\n1' },
      links: { [CLAUDE]: AGENTS },
      listed: [AGENTS, '/w/LINK.md'],
    },
  ])('with the file open, $what, and the file stays open with its typing', async ({ act, disk: onDisk, links: linked, listed }) => {
    await entry(AGENTS)();
    await typeAtEnd('1');
    await saved();
    await act();
    expect([store.activePath.value, shown(), [...store.buffers.value.keys()]]).toEqual([AGENTS, 'rules\n1', [AGENTS]]);
    expect([Object.fromEntries(disk), Object.fromEntries(links), listing()]).toEqual([onDisk, linked, listed]);
  });

  // Open under the link's path only, the file is the same file under the path it is listed by.
  it.each<{ what: string; act: () => Promise<void>; open: string[]; links: Record<string, string>; listed: string[] }>([
    { what: "the link's entry deleted removes the link only", act: () => deleteEntry(CLAUDE), open: [AGENTS], links: {}, listed: [AGENTS] },
    {
      what: "the link's entry renamed renames that entry only",
      act: () => renameEntry(CLAUDE, '/w/LINK.md'),
      open: [AGENTS],
      links: { [CLAUDE]: AGENTS },
      listed: [AGENTS, '/w/LINK.md'],
    },
    { what: "the file's entry deleted removes the file and closes its tab", act: () => deleteEntry(AGENTS), open: [], links: { [CLAUDE]: AGENTS }, listed: [CLAUDE] },
  ])('opened through the link, $what', async ({ act, open, links: linked, listed }) => {
    const asked: string[] = [];
    await answerBar(asked, []);
    await entry(CLAUDE)();
    await typeAtEnd('1');
    await act();
    expect([[...store.buffers.value.keys()], store.openTabs.value.map((tab) => tab.path).filter((path) => path.startsWith('/w/'))]).toEqual([open, open]);
    if (open.length > 0) {
      expect([store.activePath.value, shown()]).toEqual([AGENTS, 'rules\n1']);
      await typeAtEnd('2');
    }
    await saved();
    const onDisk = open.length > 0 ? { [AGENTS]: 'rules\n12' } : {};
    expect([Object.fromEntries(disk), Object.fromEntries(links), listing(), asked]).toEqual([onDisk, linked, listed, []]);
  });

  it('opened through the link, its file deleted by another program, is asked about as deleted at the next key', async () => {
    const { diskQuestion } = await import('../../web/account/diskQuestion');
    const { flushEditorSave } = await import('../../web/editor/useFileEditor');
    await entry(CLAUDE)();
    disk.delete(AGENTS);
    await typeAtEnd('1');
    void flushEditorSave();
    await vi.waitFor(() => expect(diskQuestion.value).not.toBeNull());
    expect([diskQuestion.value?.name, diskQuestion.value?.deleted]).toEqual(['CLAUDE.md', true]);
  });

  it('the file deleted, leaves its link listed', async () => {
    await entry(AGENTS)();
    await deleteEntry(AGENTS);
    expect([Object.fromEntries(disk), Object.fromEntries(links), listing(), [...store.buffers.value.keys()]]).toEqual([{}, { [CLAUDE]: AGENTS }, [CLAUDE], []]);
  });
});
