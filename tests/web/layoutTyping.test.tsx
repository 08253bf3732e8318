// What typing in the main layout renders: the editor draws the keys, the status bar's caret text
// follows them, and nothing else of the frame is rendered again or changed in the page, neither on
// a key nor on the save after a pause.
import type { EditorView } from '@codemirror/view';
import { options, type VNode } from 'preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dropSelectionEvents, freshApp, mount, step, unmount, type Store } from './freshApp';

vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

// Each part of the frame by the class of the element its component renders first.
const PARTS = {
  pane: 'tv-pane',
  tabs: 'tv-tabs',
  statusBar: 'tv-status mono',
  explorer: 'tv-explorer',
  rail: 'tv-rail',
  titleBar: 'tv-titlebar',
  silhouette: 'tv-silhouette',
} as const;
type Part = keyof typeof PARTS;

const PATH = 'src/long.ts';
let store: Store;
let host: HTMLElement;
let renders: Record<Part, number>;
const originalVnode = options.vnode;

beforeEach(async () => {
  vi.useFakeTimers();
  dropSelectionEvents();
  localStorage.clear();
  vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1200);
  const app = await freshApp(() => import('../../web/shell/MainLayout'));
  store = app.store;
  // Longer than the silhouette, so that its lines and the ones below it can be told apart.
  store.setBuffer(PATH, Array.from({ length: 100 }, (_, i) => `const line${i} = ${i};`).join('\n'));
  store.openPath(PATH);
  host = await mount(<app.MainLayout />);
  renders = Object.fromEntries(Object.keys(PARTS).map((part) => [part, 0])) as Record<Part, number>;
  // A component that renders creates its element's vnode anew.
  options.vnode = (vnode: VNode) => {
    const part = (Object.keys(PARTS) as Part[]).find((name) => (vnode.props as { class?: unknown }).class === PARTS[name]);
    if (part) renders[part] += 1;
    originalVnode?.(vnode);
  };
});

afterEach(async () => {
  options.vnode = originalVnode;
  await unmount();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const editor = (): EditorView => store.currentEditor.value!;
const caret = () => host.querySelector('.tv-caret')?.textContent;
const typeAt = (line: number, text: string) =>
  step(() => {
    const at = editor().state.doc.line(line).to;
    editor().dispatch({ changes: { from: at, insert: text }, selection: { anchor: at + text.length }, userEvent: 'input.type' });
  });
const nothingRendered = () => Object.fromEntries(Object.keys(PARTS).map((part) => [part, 0]));

/** The elements outside the editor whose subtree `run` changed, by class. */
async function changedOutsideEditor(run: () => Promise<void>): Promise<string[]> {
  const changed = new Set<string>();
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      const element = record.target instanceof Element ? record.target : record.target.parentElement;
      if (element && !element.closest('.cm-editor')) changed.add(element.className);
    }
  });
  observer.observe(host, { subtree: true, childList: true, attributes: true, characterData: true });
  await run();
  observer.disconnect();
  return [...changed];
}

describe('typing in the main layout', () => {
  it('renders no part of the frame again for keys and caret moves past the first edit, nor for the save', async () => {
    const lastLine = editor().state.doc.lines;
    // The first edit marks the file unsaved, which the tab, the rail and the pane show.
    await typeAt(lastLine, 'a');
    for (const part of Object.keys(renders) as Part[]) renders[part] = 0;

    for (const key of 'bcdef') await typeAt(lastLine, key);
    await step(() => editor().dispatch({ selection: { anchor: editor().state.doc.line(3).from + 4 } }));
    expect(caret()).toBe('Ln 3, Col 5');
    await step(() => vi.advanceTimersByTimeAsync(1000));

    expect(store.buffers.value.get(PATH)).toContain('const line99 = 99;abcdef');
    expect(renders).toEqual(nothingRendered());
  });

  // A class or style set on an ancestor, or any text beside the editor, would make the browser
  // restyle, lay out or repaint the frame around the editor on every key.
  it('changes nothing in the page outside the editor but the caret text, for keys past the first edit', async () => {
    const lastLine = editor().state.doc.lines;
    await typeAt(lastLine, 'a');
    const changed = await changedOutsideEditor(async () => {
      for (const key of 'bcdef') await typeAt(lastLine, key);
      await step(() => editor().dispatch({ selection: { anchor: editor().state.doc.line(3).from + 4 } }));
    });
    expect(caret()).toBe('Ln 3, Col 5');
    expect(changed).toEqual(['tv-caret']);
  });

  it('draws the silhouette again only when the lines it shows change', async () => {
    const lastLine = editor().state.doc.lines;
    await typeAt(lastLine, 'x');
    renders.silhouette = 0;
    await typeAt(lastLine, 'y');
    expect(renders.silhouette).toBe(0);
    await typeAt(1, 'z');
    expect(renders.silhouette).toBe(1);
  });
});
