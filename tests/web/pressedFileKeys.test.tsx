// Keys typed right after a press on an explorer row of a file not open yet: held while the file
// is read, then typed into that file, in order, at its editor's caret.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileBackend, FileRecord } from '../../web/shell/files';
import { dropSelectionEvents, freshApp, key, mount, settle, step, unmount, type Store } from './freshApp';

const backend = vi.hoisted(() => ({
  openFolderEntry: vi.fn<FileBackend['openFolderEntry']>(),
  listedHandle: vi.fn<FileBackend['listedHandle']>(),
  readOnDisk: vi.fn<FileBackend['readOnDisk']>(),
  saveFile: vi.fn<FileBackend['saveFile']>(),
}));
vi.mock('../../web/shell/webFileBackend', () => ({ web: backend }));
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

let store: Store;
let host: HTMLElement;
/** The reads under way, by path: each answers when the test says. */
let reads: Map<string, (record: FileRecord | null) => void>;

beforeEach(async () => {
  dropSelectionEvents();
  localStorage.clear();
  for (const mock of Object.values(backend)) mock.mockReset();
  reads = new Map();
  // No service here: the cloud copies of the saves fail quietly.
  vi.spyOn(globalThis, 'fetch').mockRejectedValue(new TypeError('offline'));
  backend.listedHandle.mockImplementation((path) => `disk:${path}`);
  backend.readOnDisk.mockImplementation(async (record) => record.content);
  backend.saveFile.mockImplementation(async (record, text) => ({ ...record, content: text }));
  backend.openFolderEntry.mockImplementation((path) => new Promise((answer) => reads.set(path, answer)));
  const app = await freshApp(async () => {
    vi.doMock('../../web/account/cloudFiles', async (original) => ({
      ...(await original<typeof import('../../web/account/cloudFiles')>()),
      fetchCloudFile: () => Promise.resolve(null),
    }));
    return {
      ...(await import('../../web/shell/FileExplorer')),
      ...(await import('../../web/editor/EditorPane')),
    };
  });
  store = app.store;
  await (await import('../../web/shell/files')).loadFileBackend();
  host = await mount(
    <>
      <app.FileExplorer />
      <app.EditorPane />
    </>,
  );
  await step(() => store.setOpenedFolder({ name: 'proj', entries: ['a', 'b'].map((n) => ({ name: `${n}.txt`, path: `proj/${n}.txt` })) }));
});

afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

const row = (path: string) => host.querySelector<HTMLElement>(`[data-path="${CSS.escape(path)}"]`)!;
const editor = () => store.currentEditor.value!;
const press = (path: string) => row(path).dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0 }));
/** Keys as the keyboard sends them, to whatever has the focus. */
const sendKeys = (keys: string[]) => {
  for (const name of keys) key({ key: name }, document.activeElement ?? document.body);
};
const pressRow = (path: string) => step(() => press(path));
const typeKeys = (keys: string[]) => step(() => sendKeys(keys));
const answer = async (path: string, content: string | null) => {
  reads.get(path)!(content === null ? null : { name: path.slice(5), path, content, handle: `disk:${path}` });
  await settle(20);
};

describe('keys typed while a pressed file is read', () => {
  it('go into the file once it is shown, at its caret, and the editor takes the focus', async () => {
    await pressRow('proj/a.txt');
    // Arrows go nowhere; a shortcut acts as ever.
    await typeKeys(['x', 'y', 'ArrowLeft', 'Backspace', 'z', 'Enter', 'w']);
    expect(store.activePath.value).toBe('src/predict.ts');
    await answer('proj/a.txt', 'alpha');
    expect([store.activePath.value, editor().state.doc.toString(), editor().hasFocus]).toEqual(['proj/a.txt', 'xz\nwalpha', true]);
    expect(store.dirtyPaths.value.has('proj/a.txt')).toBe(true);
  });

  it('go nowhere when the file cannot be read, and the editor shown takes the focus back', async () => {
    const sample = editor().state.doc.toString();
    await pressRow('proj/a.txt');
    await typeKeys(['q', 'r']);
    await answer('proj/a.txt', null);
    expect([store.activePath.value, editor().state.doc.toString() === sample, editor().hasFocus]).toEqual(['src/predict.ts', true, true]);
    expect([[...store.buffers.value.keys()], store.openTabs.value.map((tab) => tab.path)]).toEqual([[], ['src/predict.ts']]);
  });

  it.each([
    { what: 'the first read answers first', order: ['proj/a.txt', 'proj/b.txt'] },
    { what: 'the second read answers first', order: ['proj/b.txt', 'proj/a.txt'] },
  ])('of a second press go into its file, those before it into the first, when $what', async ({ order }) => {
    const tabs = ['src/predict.ts', ...order];
    await pressRow('proj/a.txt');
    await typeKeys(['a', '1']);
    await pressRow('proj/b.txt');
    await typeKeys(['b', '2']);
    for (const path of order) await answer(path, path === 'proj/a.txt' ? 'alpha' : 'beta');
    expect([store.activePath.value, editor().state.doc.toString(), editor().hasFocus]).toEqual(['proj/b.txt', 'b2beta', true]);
    // The first file is open in a tab, not shown, with its keys saved.
    expect([store.getBuffer('proj/a.txt'), store.openTabs.value.map((tab) => tab.path)]).toEqual(['a1alpha', tabs]);
    expect([...store.dirtyPaths.value].sort()).toEqual(['proj/a.txt', 'proj/b.txt']);
  });

  it('of a press on a sample file not open go into its new editor', async () => {
    // Before its editor is built.
    await step(() => {
      press('src/model.ts');
      sendKeys(['m', 'Tab', 'n']);
    });
    await settle(20);
    expect([store.activePath.value, editor().state.doc.toString().startsWith('mn'), editor().hasFocus]).toEqual(['src/model.ts', true, true]);
  });
});
