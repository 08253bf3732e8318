import type { EditorView } from '@codemirror/view';
import { searchPanelOpen } from '@codemirror/search';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileRecord, FolderListing } from '../../web/shell/files';
import { arrival, dropSelectionEvents, freshApp, key, mount, settle, step, unmount, type Store } from './freshApp';

const pickers = vi.hoisted(() => ({
  openFile: vi.fn<() => Promise<FileRecord | null>>(),
  openFolder: vi.fn<() => Promise<FolderListing | null>>(),
  saveFile: vi.fn<(record: FileRecord, text: string) => Promise<FileRecord>>(),
  saveFileAs: vi.fn<(name: string, text: string) => Promise<FileRecord | null>>(),
  readOnDisk: vi.fn<(record: FileRecord) => Promise<string | null>>(),
}));
vi.mock('../../web/shell/webFileBackend', () => ({ web: pickers }));
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));
const githubCalls = vi.hoisted(() => ({
  pushToGitHub: vi.fn(async () => ({ ok: true })),
  pullFromGitHub: vi.fn(async () => ({ ok: true, count: 1 })),
}));
vi.mock('../../web/account/github', async (original) => ({ ...(await original<object>()), ...githubCalls }));

type GitHub = typeof import('../../web/account/github');

let store: Store;
let github: GitHub;
let host: HTMLElement;

beforeEach(async () => {
  vi.useFakeTimers();
  dropSelectionEvents();
  for (const mock of Object.values(pickers)) mock.mockReset();
  // No other program touches the disk: a file holds what it was read or written with.
  pickers.readOnDisk.mockImplementation(async (record) => record.content);
  for (const mock of Object.values(githubCalls)) mock.mockClear();
  const app = await freshApp(async () => ({
    github: await import('../../web/account/github'),
    pane: await import('../../web/editor/EditorPane'),
  }));
  store = app.store;
  github = app.github;
  // The back-end loads at the first file operation; loaded here, a command's pick is answered at once.
  await (await import('../../web/shell/files')).loadFileBackend();
  host = await mount(<app.pane.EditorPane />);
});

afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
  vi.useRealTimers();
  localStorage.clear();
});

const editor = (): EditorView => store.currentEditor.value!;
const palette = () => host.querySelector('[role="dialog"][aria-label="Command palette"]');
const input = () => host.querySelector<HTMLInputElement>('.tv-palette-input')!;
const rows = () => [...host.querySelectorAll<HTMLElement>('[role="option"]')];
const labels = () => rows().map((row) => row.querySelector('.tv-palette-label')!.textContent);
const selected = () => rows().find((row) => row.getAttribute('aria-selected') === 'true')?.querySelector('.tv-palette-label')!.textContent;
const heading = () => host.querySelector('.tv-palette-group')!.textContent;
const row = (label: string) => rows().find((r) => r.textContent?.includes(label))!;

async function openPalette(): Promise<void> {
  await step(() => (store.paletteOpen.value = true));
  await arrival(() => import('../../web/shell/CommandPalette'));
  // The input takes the focus on the next frame.
  await step(() => vi.advanceTimersToNextFrame());
}

const type = (text: string) =>
  step(() => {
    input().value = text;
    input().dispatchEvent(new Event('input', { bubbles: true }));
  });
const press = (name: string) => step(() => key({ key: name }, input()));

/** Chooses a command by typing its label and pressing Enter, as a user would. */
async function run(label: string): Promise<void> {
  await openPalette();
  await type(label);
  expect(selected()).toBe(label);
  await press('Enter');
  expect(palette()).toBeNull();
  // A file command goes through the back-end facade and the disk queue: some turns before its answer lands.
  await settle(40);
}

describe('listing and filtering', () => {
  it('lists all thirteen in order under the first one\'s group, with the first selected', async () => {
    await openPalette();
    expect(labels()).toEqual([
      'New File',
      'Open File…',
      'Open Folder…',
      'Save',
      'Save As…',
      'Version History',
      'Push to GitHub',
      'Pull from GitHub',
      'Open Settings…',
      'Toggle Auto-Sync on Save',
      'View Activity Log',
      'Find / Replace',
      'Compare Files (Diff)',
    ]);
    expect(heading()).toBe('File');
    expect(selected()).toBe('New File');
    expect(document.activeElement).toBe(input());
  });

  it.each<[string, string[], string]>([
    ['  SAVE ', ['Save', 'Save As…', 'Toggle Auto-Sync on Save'], 'File'],
    ['git', ['Push to GitHub', 'Pull from GitHub'], 'Sync commands'],
    ['diff', ['Compare Files (Diff)'], 'Navigation'],
    // Only labels are searched: ids and groups are not.
    ['configure', [], 'Commands'],
    ['navigation', [], 'Commands'],
    ['zzz', [], 'Commands'],
  ])('the query %j lists %j under %j', async (query, listed, group) => {
    await openPalette();
    await type(query);
    expect(labels()).toEqual(listed);
    expect(heading()).toBe(group);
    expect(selected()).toBe(listed[0]);
    expect(host.querySelector('.tv-palette-empty')?.textContent ?? null).toBe(listed.length ? null : 'No matching commands');
  });

  it('Enter on an empty list does nothing and keeps it open; Escape closes it', async () => {
    await openPalette();
    await type('zzz');
    const event = key({ key: 'Enter' }, input());
    expect(event.defaultPrevented).toBe(true);
    await step(() => {});
    expect(palette()).not.toBeNull();
    expect(store.openTabs.value).toHaveLength(1);
    await press('Escape');
    expect(store.paletteOpen.value).toBe(false);
    expect(palette()).toBeNull();
  });
});

describe('keys typed before the palette has the focus', () => {
  it('start its query and never reach the editor; Backspace takes one back', async () => {
    await step(() => (store.paletteOpen.value = true));
    const typed = ['s', 'a', 'x', 'Backspace', 'v'].map((name) => key({ key: name }, editor().contentDOM));
    expect(typed.every((event) => event.defaultPrevented)).toBe(true);
    await arrival(() => import('../../web/shell/CommandPalette'));
    await step(() => vi.advanceTimersToNextFrame());
    expect([input().value, labels(), document.activeElement]).toEqual(['sav', ['Save', 'Save As…', 'Toggle Auto-Sync on Save'], input()]);
    // Once the input has the focus, keys are its own again.
    expect(key({ key: 'e' }, input()).defaultPrevented).toBe(false);
  });

  it('Escape closes a palette that has not come yet', async () => {
    await step(() => (store.paletteOpen.value = true));
    await step(() => key({ key: 'Escape' }, editor().contentDOM));
    expect(store.paletteOpen.value).toBe(false);
    expect(key({ key: 'a' }, editor().contentDOM).defaultPrevented).toBe(false);
  });
});

describe('selection', () => {
  it('wraps at both ends', async () => {
    await openPalette();
    await press('ArrowUp');
    expect(selected()).toBe('Compare Files (Diff)');
    await press('ArrowDown');
    expect(selected()).toBe('New File');
    await press('ArrowDown');
    expect(selected()).toBe('Open File…');
  });

  it('returns to the first row when the list shrinks below it, and stays there when it grows back', async () => {
    await openPalette();
    for (let i = 0; i < 5; i++) await press('ArrowDown');
    expect(selected()).toBe('Version History');
    await type('git');
    expect(selected()).toBe('Push to GitHub');
    await type('');
    expect(selected()).toBe('New File');
  });

  it('keeps its place while the list still reaches it', async () => {
    await openPalette();
    await press('ArrowDown');
    await type('o');
    expect(labels().slice(0, 2)).toEqual(['Open File…', 'Open Folder…']);
    expect(selected()).toBe('Open Folder…');
  });

  it('stays at 0 on an empty list', async () => {
    await openPalette();
    await type('zzz');
    await press('ArrowDown');
    await press('ArrowUp');
    await type('');
    expect(selected()).toBe('New File');
  });

  it('follows the pointer', async () => {
    await openPalette();
    await step(() => row('Save As…').dispatchEvent(new MouseEvent('mousemove', { bubbles: true })));
    expect(selected()).toBe('Save As…');
    expect(row('Save As…').querySelector('.tv-palette-hint')?.textContent).toBe('⌘↵');
  });

  it('starts afresh at every open', async () => {
    await openPalette();
    await type('sa');
    await press('ArrowDown');
    await press('Escape');
    await openPalette();
    expect(input().value).toBe('');
    expect(selected()).toBe('New File');
    expect(host.querySelector('.tv-palette-caret')).not.toBeNull();
    expect(document.activeElement).toBe(input());
  });
});

describe('pointer', () => {
  it('a press on the backdrop closes it, a press inside the panel does not', async () => {
    await openPalette();
    await step(() => host.querySelector('.tv-palette-input-row')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(palette()).not.toBeNull();
    await step(() => host.querySelector('.tv-palette-backdrop')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(store.paletteOpen.value).toBe(false);
  });

  it('a click runs the row and closes', async () => {
    await openPalette();
    await step(() => row('Open Settings…').click());
    expect(store.settingsOpen.value).toBe(true);
    expect(palette()).toBeNull();
  });
});

describe('commands', () => {
  it.each<[string, (s: Store) => unknown, unknown]>([
    ['New File', (s) => [s.activePath.value, s.openTabs.value.length], ['untitled:1', 2]],
    [
      'Version History',
      async () => {
        await arrival(() => import('../../web/vcs/VersionHistory'));
        return host.querySelector('.tv-history') !== null;
      },
      true,
    ],
    ['Open Settings…', (s) => s.settingsOpen.value, true],
    ['Toggle Auto-Sync on Save', (s) => [s.autoSync.value, localStorage.getItem('tovren.autoSync')], [false, 'false']],
    ['View Activity Log', (s) => s.activeView.value, 'devices'],
    ['Compare Files (Diff)', (s) => s.activeView.value, 'diff'],
    // Without a connected repository the sync commands show the Sync panel.
    ['Push to GitHub', (s) => s.activeView.value, 'devices'],
    ['Pull from GitHub', (s) => s.activeView.value, 'devices'],
  ])('%s', async (label, outcome, expected) => {
    await run(label);
    expect(await outcome(store)).toEqual(expected);
  });

  it('Find / Replace focuses the editor and opens its search panel', async () => {
    await run('Find / Replace');
    expect(searchPanelOpen(editor().state)).toBe(true);
  });

  it('Open File… opens the picked file in a new tab; a failed pick opens nothing', async () => {
    pickers.openFile.mockRejectedValueOnce(new Error('not UTF-8'));
    await run('Open File…');
    expect(store.openTabs.value).toHaveLength(1);
    pickers.openFile.mockResolvedValueOnce({ name: 'a.ts', path: '/home/u/a.ts', content: 'let a;\n', handle: '/home/u/a.ts' });
    await run('Open File…');
    expect(store.activePath.value).toBe('/home/u/a.ts');
    expect(editor().state.doc.toString()).toBe('let a;\n');
  });

  it('Open Folder… opens the picked folder in the editor view; a cancelled pick changes nothing', async () => {
    pickers.openFolder.mockResolvedValueOnce(null);
    await run('Open Folder…');
    expect(store.openedFolder.value).toBeNull();
    const listing = { name: 'p', entries: [{ name: 'x.ts', path: '/home/u/p/x.ts' }] };
    pickers.openFolder.mockResolvedValueOnce(listing);
    await run('Open Folder…');
    expect(store.openedFolder.value).toEqual(listing);
    expect(store.activeView.value).toBe('editor');
  });

  describe('with a GitHub repository connected', () => {
    beforeEach(() => {
      github.githubState.value = { connected: true, repo: { owner: 'u', name: 'r', branch: 'main' } };
    });

    it('Push to GitHub pushes', async () => {
      await run('Push to GitHub');
      expect(githubCalls.pushToGitHub).toHaveBeenCalledOnce();
      expect(store.activeView.value).toBe('editor');
    });

    it.each<[string, boolean | Promise<boolean>, number]>([
      ['no', false, 0],
      ['no, asynchronously as the shell answers', Promise.resolve(false), 0],
      ['yes', true, 1],
      ['yes, asynchronously', Promise.resolve(true), 1],
    ])('Pull from GitHub asks first, answered %s', async (_answer, answer, pulls) => {
      // The shell's confirm answers a promise, the browser's a boolean.
      const confirm = vi.fn(() => answer as boolean);
      window.confirm = confirm;
      await run('Pull from GitHub');
      await step(() => {});
      expect(confirm).toHaveBeenCalledWith("Pull will overwrite workspace files with the repo's contents. Continue?");
      expect(githubCalls.pullFromGitHub).toHaveBeenCalledTimes(pulls);
    });
  });
});

describe('save', () => {
  const typeAtEnd = (insert: string) =>
    step(() => {
      const end = editor().state.doc.length;
      editor().dispatch({ changes: { from: end, insert }, selection: { anchor: end + insert.length }, userEvent: 'input.type' });
    });
  const dot = () => host.querySelector('[role="tab"][aria-selected="true"] [title="Unsaved changes"]') !== null;
  const fromDisk: FileRecord = { name: 'a.ts', path: '/home/u/a.ts', content: 'let a = 1;\n', handle: '/home/u/a.ts' };

  it('writes the editor\'s text at once, with the keystrokes the buffer has not seen yet', async () => {
    await step(() => store.openFileRecord(fromDisk));
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    await typeAtEnd('a++;\n');
    await run('Save');
    await step(() => {});
    expect(pickers.saveFile).toHaveBeenCalledWith(fromDisk, 'let a = 1;\na++;\n');
    expect(pickers.saveFileAs).not.toHaveBeenCalled();
    expect(store.getBuffer('/home/u/a.ts')).toBe('let a = 1;\na++;\n');
    expect(dot()).toBe(false);
  });

  it('asks for a target for an untitled file, which then becomes the saved file', async () => {
    await run('New File');
    await typeAtEnd('hello');
    pickers.saveFileAs.mockImplementation(async (name, content) => ({ name: 'hello.txt', path: '/home/u/hello.txt', content, handle: '/home/u/hello.txt' }));
    pickers.saveFile.mockImplementation(async (record, content) => ({ ...record, content }));
    await run('Save');
    await step(() => {});
    expect(pickers.saveFileAs).toHaveBeenCalledWith('untitled-1', 'hello');
    expect(store.activePath.value).toBe('/home/u/hello.txt');
    expect(store.getFileRecord('/home/u/hello.txt')?.content).toBe('hello');
    expect(dot()).toBe(false);
    await typeAtEnd('!');
    await run('Save');
    await step(() => {});
    expect(pickers.saveFileAs).toHaveBeenCalledTimes(1);
    expect(pickers.saveFile).toHaveBeenLastCalledWith(expect.objectContaining({ path: '/home/u/hello.txt' }), 'hello!');
  });

  it('Save As… asks for a target even for a file with a handle; a cancelled pick keeps the mark', async () => {
    await step(() => store.openFileRecord(fromDisk));
    await typeAtEnd('a++;\n');
    pickers.saveFileAs.mockResolvedValueOnce(null);
    await run('Save As…');
    await step(() => {});
    expect(pickers.saveFileAs).toHaveBeenCalledWith('a.ts', 'let a = 1;\na++;\n');
    expect(pickers.saveFile).not.toHaveBeenCalled();
    expect(dot()).toBe(true);
  });
});
