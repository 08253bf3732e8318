import type { EditorView } from '@codemirror/view';
import { undo } from '@codemirror/commands';
import { searchPanelOpen } from '@codemirror/search';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CloudFile } from '../../web/account/cloudFiles';
import type { FileRecord } from '../../web/shell/files';
import { arrival, dropSelectionEvents, freshApp, key, mount, step, turnsPass, unmount, type Store } from './freshApp';

// The pickers stand in for the user: each test says what is picked and what a write answers.
const pickers = vi.hoisted(() => ({
  openFile: vi.fn<() => Promise<FileRecord | null>>(),
  saveFile: vi.fn<(record: FileRecord, text: string) => Promise<FileRecord>>(),
  saveFileAs: vi.fn<(name: string, text: string) => Promise<FileRecord | null>>(),
  readOnDisk: vi.fn<(record: FileRecord) => Promise<string | null>>(),
}));
vi.mock('../../web/shell/webFileBackend', () => ({ web: pickers }));

// No predictions: these tests are about the pane, and the dispatcher would ask the network.
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

const cloud = { answer: (): Promise<CloudFile | null> => Promise.resolve(null) };

let store: Store;
let host: HTMLElement;

async function mountPane(): Promise<void> {
  const app = await freshApp(() => {
    // Registered anew with every fresh app, so that it works on that app's store.
    vi.doMock('../../web/account/cloudFiles', async (original) => ({
      ...(await original<typeof import('../../web/account/cloudFiles')>()),
      fetchCloudFile: () => cloud.answer(),
    }));
    return import('../../web/editor/EditorPane');
  });
  store = app.store;
  // The back-end loads at the first file operation; loaded here, a shortcut's pick is answered at once.
  await (await import('../../web/shell/files')).loadFileBackend();
  host = await mount(<app.EditorPane />);
}

/** The turns that the answers of the file back-end's facade and of the disk queue take. */
const answerTurns = () => turnsPass(40);
/** A shortcut that goes through the file back-end, and the turns of its answer. */
const pickStep = (init: KeyboardEventInit) =>
  step(async () => {
    key(init);
    await answerTurns();
  });

const editor = (): EditorView => {
  const view = store.currentEditor.value;
  if (!view) throw new Error('no editor');
  return view;
};
const text = () => editor().state.doc.toString();
const wait = (ms: number) => step(() => vi.advanceTimersByTimeAsync(ms));

/** Types at the end of the document, as the keyboard would. */
const typeAtEnd = (insert: string) =>
  step(() => {
    const end = editor().state.doc.length;
    editor().dispatch({ changes: { from: end, insert }, selection: { anchor: end + insert.length }, userEvent: 'input.type' });
  });

const tabs = () =>
  [...host.querySelectorAll('[role="tab"]')].map((tab) => ({
    label: tab.querySelector('.tv-tab-label')?.textContent,
    active: tab.getAttribute('aria-selected') === 'true',
    dot: tab.querySelector('[title="Unsaved changes"]') !== null,
    close: tab.querySelector('[title="Close"]') !== null,
  }));
const tab = (label: string) => [...host.querySelectorAll<HTMLElement>('[role="tab"]')].find((t) => t.textContent?.startsWith(label))!;
const clickTab = (label: string) => step(() => tab(label).click());
const closeTabOf = (label: string) => step(() => tab(label).querySelector<HTMLElement>('[title="Close"]')?.click());

beforeEach(async () => {
  vi.useFakeTimers();
  dropSelectionEvents();
  // Saves keep each file's text on the device; every test starts on a device without any.
  localStorage.clear();
  cloud.answer = () => Promise.resolve(null);
  for (const mock of Object.values(pickers)) mock.mockReset();
  // Unless a test says otherwise, no other program touches the disk: it holds what was written last,
  // else what the file was read with.
  pickers.readOnDisk.mockImplementation(
    async (record) => pickers.saveFile.mock.calls.filter(([written]) => written.handle === record.handle).at(-1)?.[1] ?? record.content,
  );
  await mountPane();
});

afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('editor of the active file', () => {
  it('starts on the sample file, focused, with its language detected', () => {
    expect(text()).toContain('export class Predictor');
    expect(editor().hasFocus).toBe(true);
    expect(store.detectedLanguage.value).toBe('typescript');
    expect(tabs()).toEqual([{ label: 'predict.ts', active: true, dot: false, close: true }]);
  });

  it('marks the file unsaved at the first edit and keeps the mark through the debounced save', async () => {
    await typeAtEnd('// more');
    expect([...store.dirtyPaths.value]).toEqual(['src/predict.ts']);
    expect(tabs()[0]).toMatchObject({ dot: true, close: false });
    expect(store.getBuffer('src/predict.ts')).toBeNull();
    await wait(599);
    expect(store.getBuffer('src/predict.ts')).toBeNull();
    await wait(1);
    expect(store.getBuffer('src/predict.ts')).toBe(text());
    expect(store.openTabs.value[0].dirty).toBe(true);
  });

  it('builds a fresh editor for every file it switches to and reports the caret', async () => {
    const first = editor();
    await step(() => store.openPath('docs/README.md'));
    expect(editor()).not.toBe(first);
    expect(text()).toMatch(/^# Tovren/);
    expect(editor().hasFocus).toBe(true);
    expect(store.detectedLanguage.value).toBe('markdown');
    await step(() => editor().dispatch({ selection: { anchor: editor().state.doc.line(3).from + 4 } }));
    expect(store.cursorPosition.value).toEqual({ ln: 3, col: 5 });
  });

  it('draws the silhouette from the first lines and follows edits there', async () => {
    const bars = () => [...host.querySelectorAll<HTMLElement>('.tv-silhouette-bar')].map((bar) => bar.style.width).join();
    await step(() => {
      store.setBuffer('src/long.ts', Array.from({ length: 100 }, (_, i) => `const v${i} = ${i};`).join('\n'));
      store.openPath('src/long.ts');
    });
    const drawn = bars();
    await typeAtEnd('\nconst more = 1;');
    expect(bars()).toBe(drawn);
    await step(() => editor().dispatch({ changes: { from: 0, insert: 'let first;\n' }, userEvent: 'input.type' }));
    expect(bars()).not.toBe(drawn);
  });

  it('re-detects an untitled file as it is typed', async () => {
    await step(() => store.newUntitledFile());
    expect(store.detectedLanguage.value).toBe('text');
    await typeAtEnd('#!/usr/bin/env python\n');
    expect(store.detectedLanguage.value).toBe('python');
  });

  it('shows the prediction hint for six seconds after each file opens', async () => {
    const hint = () => host.querySelector('.tv-hint') !== null;
    expect(hint()).toBe(true);
    await wait(5000);
    await step(() => store.openPath('src/model.ts'));
    await wait(5999);
    expect(hint()).toBe(true);
    await wait(1);
    expect(hint()).toBe(false);
  });
});

describe('edits made just before the pane leaves a file', () => {
  it('are saved when the user switches tabs and are there on coming back', async () => {
    await step(() => store.openPath('src/model.ts'));
    await clickTab('predict.ts');
    await typeAtEnd('\n// typed last');
    await wait(100);
    await clickTab('model.ts');
    await clickTab('predict.ts');
    expect(text()).toMatch(/\/\/ typed last$/);
    expect(tabs().find((t) => t.label === 'predict.ts')?.dot).toBe(true);
  });

  it('are saved when another view replaces the editor pane', async () => {
    await typeAtEnd('\n// typed last');
    await unmount();
    expect(store.getBuffer('src/predict.ts')).toMatch(/\/\/ typed last$/);
  });

  // Closing and renaming move the active path away after the workspace changed, so a save of the
  // old path would bring it back.
  it.each<[string, (s: Store) => void, string[]]>([
    ['closed', (s) => s.closePath('src/predict.ts'), ['src/model.ts']],
    ['renamed', (s) => s.renamePath('src/predict.ts', 'src/guess.ts'), ['src/model.ts']],
  ])('are not saved under a path the workspace %s', async (_name, change, buffers) => {
    await step(() => store.openPath('src/model.ts'));
    await typeAtEnd('\n// model');
    await wait(600);
    await clickTab('predict.ts');
    await typeAtEnd('\n// typed last');
    await step(() => change(store));
    await wait(600);
    expect([...store.buffers.value.keys()]).toEqual(buffers);
    expect(store.getBuffer('src/predict.ts')).toBeNull();
  });

  it('are not saved under the only tab once the workspace closed its path', async () => {
    await typeAtEnd('\n// typed last');
    await step(() => store.closePath('src/predict.ts'));
    await wait(600);
    expect(store.buffers.value.size).toBe(0);
  });
});

describe('tabs', () => {
  it('closes a tab with its control, activating the last one, and keeps its text', async () => {
    await step(() => store.openPath('src/model.ts'));
    await step(() => store.openPath('src/editor.ts'));
    await clickTab('model.ts');
    await typeAtEnd('\n// kept');
    await wait(600);
    await step(() => editor().dispatch({ selection: { anchor: 0 } }));
    // An unsaved tab has no close control; the clean ones do.
    expect(tabs().map((t) => [t.label, t.close])).toEqual([
      ['predict.ts', true],
      ['model.ts', false],
      ['editor.ts', true],
    ]);
    await clickTab('editor.ts');
    await closeTabOf('editor.ts');
    expect(tabs().map((t) => [t.label, t.active])).toEqual([
      ['predict.ts', false],
      ['model.ts', true],
    ]);
    await closeTabOf('predict.ts');
    expect(store.activePath.value).toBe('src/model.ts');
    expect(text()).toMatch(/\/\/ kept$/);
    expect(store.dirtyPaths.value.has('src/model.ts')).toBe(true);
  });

  it('shows a tab on the primary press, and keeps the editor focused on every press', async () => {
    await step(() => store.openPath('src/model.ts'));
    await step(() => store.openPath('src/editor.ts'));
    const presses: { label: string; button: number; on: string; blurred?: boolean }[] = [
      { label: 'predict.ts', button: 1, on: '.tv-tab-label' },
      { label: 'predict.ts', button: 2, on: '.tv-tab-label' },
      { label: 'predict.ts', button: 0, on: '[title="Close"]' },
      { label: 'model.ts', button: 0, on: '.tv-tab-label' },
      // The tab shown, with the focus gone elsewhere meanwhile.
      { label: 'model.ts', button: 0, on: '.tv-tab-label', blurred: true },
    ];
    const seen = [];
    for (const { label, button, on, blurred } of presses) {
      if (blurred) editor().contentDOM.blur();
      const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, button });
      await step(() => tab(label).querySelector(on)!.dispatchEvent(event));
      seen.push([store.activePath.value, event.defaultPrevented, editor().hasFocus]);
    }
    expect(seen).toEqual([
      ['src/editor.ts', true, true],
      ['src/editor.ts', true, true],
      ['src/editor.ts', false, true],
      ['src/model.ts', true, true],
      ['src/model.ts', true, true],
    ]);
    await closeTabOf('predict.ts');
    expect(tabs().map((t) => [t.label, t.active])).toEqual([
      ['model.ts', true],
      ['editor.ts', false],
    ]);
  });

  it('never closes the last tab', async () => {
    await closeTabOf('predict.ts');
    expect(tabs()).toHaveLength(1);
  });
});

describe('global shortcuts', () => {
  it.each<[string, KeyboardEventInit]>([
    ['Ctrl+K', { key: 'k', ctrlKey: true }],
    ['Meta+K', { key: 'K', metaKey: true }],
    ['Ctrl+Alt+K', { key: 'k', ctrlKey: true, altKey: true }],
  ])('%s toggles the palette and keeps the key from the page', async (_name, init) => {
    let event: KeyboardEvent | undefined;
    await step(() => (event = key(init)));
    await arrival(() => import('../../web/shell/CommandPalette'));
    expect(event?.defaultPrevented).toBe(true);
    expect(store.paletteOpen.value).toBe(true);
    expect(host.querySelector('[aria-label="Command palette"]')).not.toBeNull();
    await step(() => key(init));
    expect(store.paletteOpen.value).toBe(false);
    expect(host.querySelector('[aria-label="Command palette"]')).toBeNull();
  });

  it.each<[string, KeyboardEventInit]>([
    ['K alone', { key: 'k' }],
    ['Alt+K', { key: 'k', altKey: true }],
    ['Ctrl+J', { key: 'j', ctrlKey: true }],
  ])('%s is left alone', (_name, init) => {
    expect(key(init).defaultPrevented).toBe(false);
    expect(store.paletteOpen.value).toBe(false);
  });

  it('sees keys typed in the editor too', async () => {
    await step(() => key({ key: 'k', ctrlKey: true }, editor().contentDOM));
    expect(store.paletteOpen.value).toBe(true);
  });

  it('Ctrl+N opens a new untitled tab', async () => {
    expect(key({ key: 'n', ctrlKey: true }).defaultPrevented).toBe(true);
    await step(() => {});
    expect(tabs().map((t) => [t.label, t.active])).toEqual([
      ['predict.ts', false],
      ['untitled-1', true],
    ]);
    expect(text()).toBe('');
  });

  it('Ctrl+O opens a picked file in a new tab, and nothing when the pick fails', async () => {
    pickers.openFile.mockRejectedValueOnce(new Error('unreadable'));
    await pickStep({ key: 'o', ctrlKey: true });
    expect(tabs()).toHaveLength(1);
    pickers.openFile.mockResolvedValueOnce({ name: 'notes.py', path: '/home/u/notes.py', content: 'x = 1\n', handle: '/home/u/notes.py' });
    await pickStep({ key: 'o', ctrlKey: true });
    expect(tabs().map((t) => t.label)).toEqual(['predict.ts', 'notes.py']);
    expect(text()).toBe('x = 1\n');
    expect(store.detectedLanguage.value).toBe('python');
  });

  it.each([
    ['after', true],
    ['before', false],
  ])('Ctrl+O of another file under the name shown %s the first one\'s save ran gives it an editor of its own; each file gets its own typing', async (_when, saved) => {
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    const picked = (content: string, handle: string) => ({ name: 'notes.md', path: 'notes.md', content, handle });
    pickers.openFile.mockResolvedValueOnce(picked('first', 'first handle'));
    await pickStep({ key: 'o', ctrlKey: true });
    await typeAtEnd('!');
    if (saved) await wait(600);
    pickers.openFile.mockResolvedValueOnce(picked('second', 'second handle'));
    await pickStep({ key: 'o', ctrlKey: true });
    expect([text(), store.getBuffer('notes.md')]).toEqual(['second', 'second']);
    await typeAtEnd('?');
    await wait(600);
    await answerTurns();
    expect(pickers.saveFile.mock.calls.map(([record, content]) => [record.handle, content])).toEqual([
      ['first handle', 'first!'],
      ['second handle', 'second?'],
    ]);
  });

  it('Ctrl+O of the file shown, picked again, keeps its editor, its text, its undo and its writes', async () => {
    const writes: { content: string; answer: () => void }[] = [];
    pickers.saveFile.mockImplementation(
      (record, content) => new Promise((resolve) => writes.push({ content, answer: () => resolve({ ...record, content }) })),
    );
    // A browser answers a new handle object for every pick of the same file.
    const handles: FileSystemFileHandle[] = [];
    const handle = () => {
      const made = { isSameEntry: async (other: unknown) => handles.includes(other as FileSystemFileHandle) } as unknown as FileSystemFileHandle;
      handles.push(made);
      return made;
    };
    const picked = (content: string) => ({ name: 'notes.md', path: 'notes.md', content, handle: handle() });
    pickers.openFile.mockResolvedValueOnce(picked('first'));
    await pickStep({ key: 'o', ctrlKey: true });
    for (const typed of ['1', '2']) {
      await typeAtEnd(typed);
      await wait(600);
    }
    await typeAtEnd('3');
    const view = editor();
    pickers.openFile.mockResolvedValueOnce(picked('first1'));
    await pickStep({ key: 'o', ctrlKey: true });
    expect([editor(), text(), store.getBuffer('notes.md'), store.getFileRecord('notes.md')?.handle]).toEqual([view, 'first123', 'first12', handles[0]]);
    await wait(600);
    for (let w = 0; w < writes.length; w += 1) {
      await step(async () => {
        writes[w].answer();
        await answerTurns();
      });
    }
    expect(writes.map((w) => w.content)).toEqual(['first1', 'first123']);
    expect(pickers.saveFile.mock.calls.every(([record]) => record.handle === handles[0])).toBe(true);
    await step(() => undo(editor()));
    expect(text()).toBe('first12');
  });

  // a.md is open from disk; a Save As writes its text to b.md, and b.md is then opened with
  // Ctrl+O. A browser answers a new handle object for each pick, which `isSameEntry` tells apart;
  // a shell answers the path each time.
  const browserFile = (file: string) => () => ({ file, isSameEntry: async (other: { file?: string }) => other.file === file });
  it.each([
    { what: 'browser handles', handle: browserFile('b.md'), cached: null },
    { what: 'shell paths', handle: () => 'b.md', cached: null },
    { what: 'a device that caches another file of that name', handle: browserFile('b.md'), cached: 'another b.md' },
  ])('a Save As and then Ctrl+O of the saved file shows its text, and the next save keeps it ($what)', async ({ handle, cached }) => {
    if (cached) localStorage.setItem('tovren.buf:b.md', cached);
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    pickers.openFile.mockResolvedValueOnce({ name: 'a.md', path: 'a.md', content: 'alpha', handle: 'a.md' });
    await pickStep({ key: 'o', ctrlKey: true });
    pickers.saveFileAs.mockImplementationOnce(async (_name, content) => ({ name: 'b.md', path: 'b.md', content, handle: handle() }));
    await pickStep({ key: 'S', ctrlKey: true, shiftKey: true });
    pickers.openFile.mockResolvedValueOnce({ name: 'b.md', path: 'b.md', content: 'alpha', handle: handle() });
    await pickStep({ key: 'o', ctrlKey: true });
    expect([store.activePath.value, text()]).toEqual(['b.md', 'alpha']);
    await typeAtEnd('!');
    await wait(600);
    await answerTurns();
    expect(pickers.saveFile.mock.calls.map(([record, content]) => [record.path, content])).toEqual([['b.md', 'alpha!']]);
  });

  it('no longer acts once the pane is gone', async () => {
    await unmount();
    expect(key({ key: 'k', ctrlKey: true }).defaultPrevented).toBe(false);
    expect(store.paletteOpen.value).toBe(false);
  });
});

describe('explicit save', () => {
  const disk = (path: string, content = ''): FileRecord => ({ name: path.slice(path.lastIndexOf('/') + 1), path, content, handle: path });

  async function editedFileFromDisk(): Promise<void> {
    pickers.openFile.mockResolvedValueOnce(disk('/home/u/a.ts', 'let a = 1;\n'));
    await pickStep({ key: 'o', ctrlKey: true });
    await typeAtEnd('a++;\n');
  }

  it('Ctrl+S writes a file opened from disk through its handle and clears the dot', async () => {
    await editedFileFromDisk();
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    await pickStep({ key: 's', ctrlKey: true });
    expect(pickers.saveFile).toHaveBeenCalledWith(disk('/home/u/a.ts', 'let a = 1;\n'), 'let a = 1;\na++;\n');
    expect(pickers.saveFileAs).not.toHaveBeenCalled();
    expect(tabs()[1]).toMatchObject({ dot: false, close: true });
    expect(store.getBuffer('/home/u/a.ts')).toBe('let a = 1;\na++;\n');
  });

  it('Ctrl+Shift+S asks for a target even for a file with a handle; the tab stays on the old path', async () => {
    await editedFileFromDisk();
    pickers.saveFileAs.mockResolvedValueOnce(disk('/home/u/b.ts', 'let a = 1;\na++;\n'));
    await pickStep({ key: 'S', ctrlKey: true, shiftKey: true });
    expect(pickers.saveFileAs).toHaveBeenCalledWith('a.ts', 'let a = 1;\na++;\n');
    expect(pickers.saveFile).not.toHaveBeenCalled();
    expect(store.activePath.value).toBe('/home/u/a.ts');
    expect(store.getFileRecord('/home/u/b.ts')?.handle).toBe('/home/u/b.ts');
    expect(tabs()[1]).toMatchObject({ label: 'a.ts', dot: false });
  });

  it('Ctrl+S on an untitled file asks for a target, and the tab moves to the saved file with what is typed next', async () => {
    await step(() => store.newUntitledFile());
    await typeAtEnd('hello');
    pickers.saveFileAs.mockResolvedValueOnce(disk('/home/u/hello.txt', 'hello'));
    await pickStep({ key: 's', ctrlKey: true });
    expect(pickers.saveFileAs).toHaveBeenCalledWith('untitled-1', 'hello');
    expect(tabs()[1]).toMatchObject({ label: 'hello.txt', dot: false });
    expect([store.activePath.value, store.getBuffer('untitled:1'), store.getFileRecord('untitled:1')]).toEqual([
      '/home/u/hello.txt',
      null,
      undefined,
    ]);
    await typeAtEnd(' world');
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    await wait(600);
    expect(pickers.saveFile).toHaveBeenLastCalledWith(disk('/home/u/hello.txt', 'hello'), 'hello world');
    expect(pickers.saveFileAs).toHaveBeenCalledTimes(1);
  });

  it('Ctrl+Shift+S of an untitled file typed into a moment before moves it with that text', async () => {
    await step(() => store.newUntitledFile());
    await typeAtEnd('draft');
    let picked!: () => void;
    pickers.saveFileAs.mockImplementationOnce(
      (_name, content) => new Promise((resolve) => (picked = () => resolve(disk('/home/u/draft.md', content)))),
    );
    await pickStep({ key: 'S', ctrlKey: true, shiftKey: true });
    await typeAtEnd(' two');
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    await step(async () => {
      picked();
      await answerTurns();
    });
    expect(tabs()[1]).toMatchObject({ label: 'draft.md', dot: true });
    expect(pickers.saveFile).toHaveBeenLastCalledWith(disk('/home/u/draft.md', 'draft'), 'draft two');
    await clickTab('predict.ts');
    await clickTab('draft.md');
    expect(text()).toBe('draft two');
  });

  it('keeps the mark and the newer text when the user types while the write is under way', async () => {
    await editedFileFromDisk();
    const answers: (() => void)[] = [];
    pickers.saveFile.mockImplementation((record, content) => new Promise((resolve) => answers.push(() => resolve({ ...record, content }))));
    await pickStep({ key: 's', ctrlKey: true });
    await typeAtEnd('a--;\n');
    // The typing pause's save is written first; the explicit save then finds its text on disk
    // and writes nothing.
    await step(async () => {
      answers[0]();
      await answerTurns();
    });
    expect(pickers.saveFile.mock.calls.map(([, content]) => content)).toEqual(['let a = 1;\na++;\n']);
    expect(tabs()[1].dot).toBe(true);
    // A quick switch right after still keeps what was typed.
    await clickTab('predict.ts');
    expect(store.getBuffer('/home/u/a.ts')).toBe('let a = 1;\na++;\na--;\n');
    await clickTab('a.ts');
    expect(text()).toBe('let a = 1;\na++;\na--;\n');
  });

  it('Ctrl+S waits its turn behind a debounced write, and newer text typed meanwhile takes its place on disk', async () => {
    await editedFileFromDisk();
    const writes: { content: string; answered: boolean; answer: () => void }[] = [];
    let onDisk = '';
    pickers.saveFile.mockImplementation(
      (record, content) =>
        new Promise((resolve) => {
          const write = { content, answered: false, answer: () => ((write.answered = true), (onDisk = content), resolve({ ...record, content })) };
          writes.push(write);
        }),
    );
    await wait(600);
    await typeAtEnd('b++;\n');
    await pickStep({ key: 's', ctrlKey: true });
    await typeAtEnd('c++;\n');
    await wait(600);
    // The newest text under way lands first; an older one may not land after it.
    for (let open = writes.filter((w) => !w.answered); open.length > 0; open = writes.filter((w) => !w.answered)) {
      const newest = open.reduce((a, b) => (b.content.length > a.content.length ? b : a));
      await step(async () => {
        newest.answer();
        await answerTurns();
      });
    }
    const newest = 'let a = 1;\na++;\nb++;\nc++;\n';
    expect([onDisk, store.getBuffer('/home/u/a.ts'), tabs()[1].dot]).toEqual([newest, newest, true]);
  });

  it.each<[string, () => Promise<void>]>([
    ['renamed', async () => (await import('../../web/shell/renameFile')).renameOpenFile('/home/u/a.ts', '/home/u/b.ts')],
    ['closed', async () => store.closePath('/home/u/a.ts')],
  ])('Ctrl+S answered after the file was %s leaves its old name out of the workspace', async (_name, change) => {
    await editedFileFromDisk();
    const answers: (() => void)[] = [];
    pickers.saveFile.mockImplementation((record, content) => new Promise((resolve) => answers.push(() => resolve({ ...record, content }))));
    await wait(600);
    await step(async () => {
      answers[0]();
      await answerTurns();
    });
    // Typed since the typing pause's save: the explicit save has a text of its own to write.
    await typeAtEnd('b++;\n');
    await pickStep({ key: 's', ctrlKey: true });
    expect(answers).toHaveLength(2);
    await step(change);
    await step(async () => {
      answers[1]();
      await answerTurns();
    });
    expect([store.getBuffer('/home/u/a.ts'), store.dirtyPaths.value.has('/home/u/a.ts')]).toEqual([null, false]);
    expect(store.openTabs.value.map((t) => t.path)).not.toContain('/home/u/a.ts');
  });

  it('Ctrl+Shift+S starts its picker at once, and the writes that follow wait for it', async () => {
    await editedFileFromDisk();
    let picked!: () => void;
    pickers.saveFileAs.mockImplementationOnce(
      (_name, content) => new Promise((resolve) => (picked = () => resolve(disk('/home/u/a.ts', content)))),
    );
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    await pickStep({ key: 'S', ctrlKey: true, shiftKey: true });
    expect(pickers.saveFileAs).toHaveBeenCalledTimes(1);
    await typeAtEnd('b++;\n');
    await wait(600);
    expect(pickers.saveFile).not.toHaveBeenCalled();
    await step(async () => {
      picked();
      await answerTurns();
    });
    expect(pickers.saveFile).toHaveBeenCalledWith(disk('/home/u/a.ts', 'let a = 1;\na++;\n'), 'let a = 1;\na++;\nb++;\n');
  });

  it.each<[string, () => void]>([
    ['the user cancels the dialog', () => pickers.saveFileAs.mockResolvedValueOnce(null)],
    ['the write fails', () => pickers.saveFileAs.mockRejectedValueOnce(new Error('read-only'))],
  ])('leaves the dot when %s', async (_name, answer) => {
    await typeAtEnd('// x');
    answer();
    await pickStep({ key: 's', ctrlKey: true });
    expect(pickers.saveFileAs).toHaveBeenCalledTimes(1);
    expect(tabs()[0].dot).toBe(true);
    expect(store.fileRecords.value.size).toBe(0);
  });
});

describe('a file another program changed', () => {
  it('kept on disk, shows the text on disk with the caret where it was, unmarked, the editor\'s text kept as a version', async () => {
    pickers.openFile.mockResolvedValueOnce({ name: 'a.ts', path: '/home/u/a.ts', content: 'a\nb\nc\n', handle: '/home/u/a.ts' });
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    await pickStep({ key: 'o', ctrlKey: true });
    // Another program adds a line at the end; the user types at the end of the first.
    pickers.readOnDisk.mockResolvedValue('a\nb\nc\nd\n');
    await step(() => editor().dispatch({ changes: { from: 1, insert: 'X' }, selection: { anchor: 2 }, userEvent: 'input.type' }));
    await wait(600);
    await answerTurns();
    await step(() => undefined);
    // The bar asks above the editor, and the editor keeps the keys, a press on the bar too.
    const bar = host.querySelector('.tv-disk-question');
    expect(bar?.querySelector('strong')?.textContent).toBe('“/home/u/a.ts” was changed on disk since Tovren last read or saved it.');
    const keep = [...bar!.querySelectorAll('button')].find((button) => button.textContent === "Keep the disk's text")!;
    const pressed = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    keep.dispatchEvent(pressed);
    expect([pressed.defaultPrevented, keep.tabIndex, editor().hasFocus]).toEqual([true, -1, true]);
    await step(async () => {
      keep.click();
      await answerTurns();
    });
    expect(host.querySelector('.tv-disk-question')).toBeNull();
    expect([text(), editor().state.selection.main.head, tabs()[1].dot, pickers.saveFile.mock.calls.length]).toEqual(['a\nb\nc\nd\n', 1, false, 0]);
    expect(JSON.parse(localStorage.getItem('tovren.hist:/home/u/a.ts')!).map((s: { content: string }) => s.content)).toContain('aX\nb\nc\n');
  });
});

describe('requests from elsewhere', () => {
  it('opens the search panel for a request made while the pane was away', async () => {
    await unmount();
    store.searchRequest.value = true;
    const app = await import('../../web/editor/EditorPane');
    host = await mount(<app.EditorPane />);
    expect(searchPanelOpen(editor().state)).toBe(true);
    expect(store.searchRequest.value).toBe(false);
  });

  it('opens the version history when the palette asks, and the button closes it', async () => {
    const history = () => host.querySelector('[aria-label="Version history"][role="dialog"]');
    await step(() => void (store.versionHistoryRequest.value = true));
    await arrival(() => import('../../web/vcs/VersionHistory'));
    expect(history()).not.toBeNull();
    expect(store.versionHistoryRequest.value).toBe(false);
    await step(() => host.querySelector<HTMLElement>('button[title="Version history"]')?.click());
    expect(history()).toBeNull();
  });

  it('restoring a version replaces the text, saves it at once and marks the tab unsaved', async () => {
    const { restoreVersion } = await import('../../web/editor/activeFileSave');
    await step(() => restoreVersion('old text\n'));
    expect(text()).toBe('old text\n');
    expect(store.getBuffer('src/predict.ts')).toBe('old text\n');
    expect(tabs()[0].dot).toBe(true);
  });
});

describe('cloud copy on the web', () => {
  async function openWithCloud(content: string, typeFirst?: string): Promise<void> {
    let arrive!: (file: CloudFile) => void;
    cloud.answer = () => new Promise((resolve) => (arrive = resolve));
    await step(() => store.openPath('src/model.ts'));
    if (typeFirst) await typeAtEnd(typeFirst);
    await step(() => arrive({ content }));
  }

  it('replaces the local text when it differs and arrives before the first edit', async () => {
    await openWithCloud('export const fromCloud = 1;\n');
    expect(text()).toBe('export const fromCloud = 1;\n');
    expect(tabs()[1].dot).toBe(true);
    await wait(600);
    expect(store.getBuffer('src/model.ts')).toBe('export const fromCloud = 1;\n');
  });

  it('never replaces the text of a file just read from disk', async () => {
    cloud.answer = () => Promise.resolve({ content: 'README.md of another project' });
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    pickers.openFile.mockResolvedValueOnce({ name: 'README.md', path: 'README.md', content: '# Mine\n', handle: {} });
    await pickStep({ key: 'o', ctrlKey: true });
    await wait(600);
    await answerTurns();
    expect([text(), store.dirtyPaths.value.size, pickers.saveFile.mock.calls.length]).toEqual(['# Mine\n', 0, 0]);
  });

  it('is ignored once the user has typed', async () => {
    await openWithCloud('export const fromCloud = 1;\n', '// mine');
    expect(text()).toMatch(/\/\/ mine$/);
  });

  it('is ignored after the pane has left the file', async () => {
    let arrive!: (file: CloudFile) => void;
    cloud.answer = () => new Promise((resolve) => (arrive = resolve));
    await step(() => store.openPath('src/model.ts'));
    cloud.answer = () => Promise.resolve(null);
    await clickTab('predict.ts');
    await step(() => arrive({ content: 'late' }));
    await clickTab('model.ts');
    expect(text()).not.toBe('late');
    expect(store.dirtyPaths.value.size).toBe(0);
  });
});

describe('local history of the edited file', () => {
  const history = () => host.querySelector('[aria-label="Version history"][role="dialog"]');
  const openHistory = async () => {
    await step(() => host.querySelector<HTMLElement>('button[title="Version history"]')?.click());
    await arrival(() => import('../../web/vcs/VersionHistory'));
  };

  it('every debounced save keeps the text on the device, with the time and a snapshot', async () => {
    vi.setSystemTime(Date.UTC(2026, 4, 1));
    await typeAtEnd('// one');
    await wait(600);
    const saved = text();
    expect(localStorage.getItem('tovren.buf:src/predict.ts')).toBe(saved);
    expect(localStorage.getItem('tovren.lastSynced')).toBe(String(Date.UTC(2026, 4, 1, 0, 0, 0, 600)));
    expect(JSON.parse(localStorage.getItem('tovren.hist:src/predict.ts')!)).toEqual([
      { ts: Date.UTC(2026, 4, 1, 0, 0, 0, 600), content: saved, size: saved.length },
    ]);
  });

  it('a new page starts the file from its cached text and does not ask the cloud for it', async () => {
    localStorage.setItem('tovren.buf:src/predict.ts', 'cached text\n');
    localStorage.setItem('tovren.buf:src/model.ts', 'cached model\n');
    const asked = vi.fn(() => Promise.resolve({ content: 'from the cloud' }));
    cloud.answer = asked;
    await unmount();
    await mountPane();
    expect(text()).toBe('cached text\n');
    await step(() => store.openPath('src/model.ts'));
    expect(text()).toBe('cached model\n');
    await step(() => store.openPath('src/editor.ts'));
    expect(asked).toHaveBeenCalledTimes(1);
  });

  it('lists the saves in the panel, and a restore replaces the text, saves it and closes the panel', async () => {
    const original = text();
    await typeAtEnd('\nfunction added() {}\n');
    await wait(600);
    await wait(16_000);
    await typeAtEnd('// later');
    await wait(600);
    await openHistory();
    const summaries = [...host.querySelectorAll('.tv-history-summary')].map((e) => e.textContent);
    expect(summaries).toEqual(['+1 \u22121', 'First version · 2 symbols']);
    await step(() => host.querySelectorAll<HTMLElement>('.tv-history-restore')[1].click());
    expect(history()).toBeNull();
    expect(text()).toBe(`${original}\nfunction added() {}\n`);
    expect(localStorage.getItem('tovren.buf:src/predict.ts')).toBe(text());
    expect(tabs()[0].dot).toBe(true);
  });

  it('a restore keeps the current text first, even a save under 15 s after the newest snapshot', async () => {
    const versions = () => JSON.parse(localStorage.getItem('tovren.hist:src/predict.ts')!).map((s: { content: string }) => s.content);
    await typeAtEnd('// at 0 s');
    await wait(600);
    const first = text();
    await wait(9_400);
    await typeAtEnd('// at 10 s');
    await wait(600);
    const current = text();
    expect(versions()).toEqual([first]);
    await wait(9_400);
    await openHistory();
    await step(() => host.querySelector<HTMLElement>('.tv-history-restore')?.click());
    expect(text()).toBe(first);
    expect(versions()).toEqual([first, current]);
  });

  it('shows the new file\'s versions when the active file changes while it is open', async () => {
    localStorage.setItem('tovren.hist:src/model.ts', JSON.stringify([{ ts: 0, content: 'class Model {}', size: 14 }]));
    await openHistory();
    expect(host.querySelector('.tv-history-empty')).not.toBeNull();
    await step(() => store.openPath('src/model.ts'));
    expect(history()).not.toBeNull();
    expect([...host.querySelectorAll('.tv-history-summary')].map((e) => e.textContent)).toEqual(['First version · 1 symbol']);
  });

  it.each([
    ['text that is not JSON', '{oops'],
    ['an object', '{"ts":1}'],
    ['[null]', '[null]'],
    ['[5]', '[5]'],
    ['[{content: 5}]', '[{"content":5}]'],
  ])('a stored history of %s stops no save: the explicit save still clears the dot', async (_, stored) => {
    localStorage.setItem('tovren.hist:/home/u/a.ts', stored);
    const record: FileRecord = { name: 'a.ts', path: '/home/u/a.ts', content: 'let a = 1;\n', handle: 'h' };
    pickers.openFile.mockResolvedValueOnce(record);
    pickers.saveFile.mockImplementation(async (r, content) => ({ ...r, content }));
    await pickStep({ key: 'o', ctrlKey: true });
    await typeAtEnd('a++;\n');
    await wait(600);
    expect(store.getBuffer('/home/u/a.ts')).toBe('let a = 1;\na++;\n');
    // The debounced save has written through the handle already; the explicit save finds its
    // text on disk and writes nothing.
    expect(pickers.saveFile).toHaveBeenCalledTimes(1);
    await pickStep({ key: 's', ctrlKey: true });
    expect(pickers.saveFile).toHaveBeenCalledTimes(1);
    expect(tabs()[1].dot).toBe(false);
    expect(JSON.parse(localStorage.getItem('tovren.hist:/home/u/a.ts')!).map((s: { content: string }) => s.content)).toEqual([
      'let a = 1;\na++;\n',
    ]);
  });
});
