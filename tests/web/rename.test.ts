import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileRecord } from '../../web/shell/files';

type Store = typeof import('../../web/shell/store');
type Rename = typeof import('../../web/shell/renameFile');

let store: Store;
let rename: Rename;
// What the opened folder's files hold on disk; a path missing here cannot be read.
let disk: Map<string, string>;

const entry = (name: string) => ({ name, path: `proj/${name}` });

beforeEach(async () => {
  disk = new Map([
    ['proj/a.ts', 'a on disk'],
    ['proj/b.ts', 'b on disk'],
  ]);
  vi.resetModules();
  vi.doMock('../../web/shell/files', async (original) => ({
    ...(await original<typeof import('../../web/shell/files')>()),
    openFolderEntry: async (path: string): Promise<FileRecord | null> => {
      const content = disk.get(path);
      return content === undefined ? null : { name: path.slice(5), path, content, handle: `handle of ${path}` };
    },
  }));
  store = await import('../../web/shell/store');
  rename = await import('../../web/shell/renameFile');
  store.setOpenedFolder({ name: 'proj', entries: [entry('a.ts'), entry('b.ts'), entry('gone.ts')] });
});

afterEach(() => vi.doUnmock('../../web/shell/files'));

const entryPaths = () => store.openedFolder.value?.entries.map((e) => e.path);

describe('a rename onto a taken path', () => {
  // Each target already names a file somewhere in the explorer; taking it would overwrite that
  // file's text or show the name twice.
  it.each([
    { taken: 'by a buffer', target: 'notes.md', prepare: () => store.setBuffer('notes.md', 'notes') },
    { taken: 'by a record alone', target: 'r.ts', prepare: () => store.storeFileRecord({ name: 'r.ts', path: 'r.ts', content: '', handle: 'r.ts' }) },
    { taken: 'by a tab alone', target: 'src/predict.ts', prepare: () => {} },
    { taken: 'by an unopened entry of the opened folder', target: 'proj/b.ts', prepare: () => {} },
    { taken: 'by a sample file', target: 'src/model.ts', prepare: () => {} },
    { taken: 'by a renamed sample file', target: 'src/core.ts', prepare: () => rename.renameSampleFile('src/model.ts', 'src/core.ts') },
  ])('is refused when the target is taken $taken', async ({ target, prepare }) => {
    prepare();
    store.setBuffer('untitled:1', 'mine');
    const before = [store.buffers.value, store.fileRecords.value, store.openTabs.value, store.openedFolder.value];

    store.renamePath('untitled:1', target);
    await rename.renameFolderEntry('proj/a.ts', target);
    rename.renameSampleFile('docs/README.md', target);

    expect([store.buffers.value, store.fileRecords.value, store.openTabs.value, store.openedFolder.value]).toEqual(before);
    expect(store.demoRenames.value.has('docs/README.md')).toBe(false);
  });

  it('is allowed onto the old path of a renamed sample file and onto a deleted one', () => {
    rename.renameSampleFile('src/model.ts', 'src/core.ts');
    store.deleteDemoFile('src/cloud.ts');
    expect([store.canRename('x.ts', 'src/model.ts'), store.canRename('x.ts', 'src/cloud.ts')]).toEqual([true, true]);
  });
});

describe('renaming a file the workspace holds no text for', () => {
  it('reads an opened-folder entry first, so its text and handle go with the new name', async () => {
    await rename.renameFolderEntry('proj/a.ts', 'proj/c.ts');
    expect(entryPaths()).toEqual(['proj/c.ts', 'proj/b.ts', 'proj/gone.ts']);
    expect([store.getBuffer('proj/c.ts'), store.getBuffer('proj/a.ts')]).toEqual(['a on disk', null]);
    expect(store.getFileRecord('proj/c.ts')).toEqual({ name: 'c.ts', path: 'proj/c.ts', content: 'a on disk', handle: 'handle of proj/a.ts' });
  });

  it('keeps the name of an entry that cannot be read', async () => {
    await rename.renameFolderEntry('proj/gone.ts', 'proj/here.ts');
    expect(entryPaths()).toEqual(['proj/a.ts', 'proj/b.ts', 'proj/gone.ts']);
    expect(store.buffers.value.size).toBe(0);
  });

  it('keeps the text the workspace took while the entry was read', async () => {
    const renamed = rename.renameFolderEntry('proj/a.ts', 'proj/c.ts');
    store.setBuffer('proj/a.ts', 'edited meanwhile');
    await renamed;
    expect(store.getBuffer('proj/c.ts')).toBe('edited meanwhile');
  });

  it('gives a sample file its sample text, through a second rename too', () => {
    rename.renameSampleFile('src/model.ts', 'src/core.ts');
    rename.renameSampleFile('src/core.ts', 'lib/engine.ts');
    expect(store.getBuffer('lib/engine.ts')).toMatch(/^export class Model/);
    expect([...store.demoRenames.value]).toEqual([['src/model.ts', 'lib/engine.ts']]);
  });

  it('moves an opened file without reading it again', async () => {
    store.setBuffer('proj/a.ts', 'typed');
    disk.delete('proj/a.ts');
    await rename.renameFolderEntry('proj/a.ts', 'proj/c.ts');
    expect(store.getBuffer('proj/c.ts')).toBe('typed');
  });
});
