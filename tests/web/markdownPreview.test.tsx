import type { EditorView } from '@codemirror/view';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { arrival, dropSelectionEvents, freshApp, mount, step, unmount, type Store } from './freshApp';

// No predictions: the dispatcher would ask the network.
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

let store: Store;
let host: HTMLElement;
let loadRenderer: () => Promise<unknown>;

beforeEach(async () => {
  vi.useFakeTimers();
  dropSelectionEvents();
  // Saved edits stay on the device: every test starts from the sample texts.
  localStorage.clear();
  const app = await freshApp(async () => ({
    ...(await import('../../web/editor/EditorPane')),
    ...(await import('../../web/editor/useMarkdownPreview')),
  }));
  store = app.store;
  loadRenderer = app.loadRenderer;
  host = await mount(<app.EditorPane />);
});

afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const editor = (): EditorView => store.currentEditor.value!;
/** Lets `ms` pass, then waits for the renderer's module, which a render may be loading. */
const wait = async (ms: number) => {
  await step(() => vi.advanceTimersByTimeAsync(ms));
  await step(() => loadRenderer());
};
const replaceText = (insert: string) =>
  step(() => editor().dispatch({ changes: { from: 0, to: editor().state.doc.length, insert } }));

const side = () => host.querySelector('.tv-preview-side');
const overlay = () => host.querySelector('.tv-preview-overlay');
const heading = () => host.querySelector('.tv-preview .md-body h1')?.textContent ?? null;
const shown = (selector: string) => host.querySelector(selector) !== null;

describe('a markdown file in preview', () => {
  beforeEach(async () => {
    await step(() => store.openPath('docs/README.md'));
    await arrival(() => import('../../web/editor/MarkdownPreview'));
  });

  it('shows the toolbar, hides the hint, and renders beside the editor 180 ms after opening', async () => {
    expect(shown('.cm-md-toolbar')).toBe(true);
    expect(shown('.tv-hint')).toBe(false);
    expect(shown('.tv-silhouette')).toBe(false);
    expect(side()?.innerHTML).toBe('');
    await wait(179);
    expect(heading()).toBeNull();
    await wait(1);
    expect(heading()).toBe('Tovren');
    expect(host.querySelector('style')?.textContent).toContain('.md-body h1');
  });

  it('follows an edit 180 ms after the last change', async () => {
    await wait(180);
    await replaceText('# First');
    await wait(100);
    await replaceText('# Second');
    await wait(179);
    expect(heading()).toBe('Tovren');
    await wait(1);
    expect(heading()).toBe('Second');
  });

  it('keeps its last rendering when the renderer throws on very deep nesting', async () => {
    await wait(180);
    await replaceText(`${'>'.repeat(10_000)} deep`);
    await wait(180);
    expect(heading()).toBe('Tovren');
  });

  it('covers the editor on a narrow window', async () => {
    await step(() => (store.narrow.value = true));
    await wait(180);
    expect(side()).toBeNull();
    expect(overlay()?.querySelector('h1')?.textContent).toBe('Tovren');
  });

  it('keeps the old rendering while in source mode and shows it again until the new one is ready', async () => {
    await wait(180);
    await step(() => (store.markdownMode.value = 'source'));
    expect(side()).toBeNull();
    expect(shown('style')).toBe(false);
    expect(shown('.tv-hint')).toBe(true);
    expect(shown('.cm-md-toolbar')).toBe(true);
    await replaceText('# Edited');
    await wait(180);
    await step(() => (store.markdownMode.value = 'preview'));
    expect(heading()).toBe('Tovren');
    await wait(180);
    expect(heading()).toBe('Edited');
  });

  it('never lets a link take the window away', async () => {
    await replaceText('[out](https://example.com/) [in](docs/other.md)');
    await wait(180);
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    const clicks = [...host.querySelectorAll<HTMLAnchorElement>('.tv-preview a')].map((link) => {
      const event = new MouseEvent('click', { bubbles: true, cancelable: true });
      link.dispatchEvent(event);
      return event.defaultPrevented;
    });
    expect(clicks).toEqual([true, true]);
    expect(opened.mock.calls).toEqual([['https://example.com/', '_blank', 'noopener']]);
  });
});

describe('a code file', () => {
  it('shows the silhouette on a wide window only, and no toolbar', async () => {
    expect(shown('.tv-silhouette')).toBe(true);
    expect(shown('.cm-md-toolbar')).toBe(false);
    expect(shown('.tv-preview')).toBe(false);
    await step(() => (store.narrow.value = true));
    expect(shown('.tv-silhouette')).toBe(false);
  });

  it('redraws the silhouette as the text changes', async () => {
    await replaceText('one\ntwo');
    expect(host.querySelectorAll('.tv-silhouette-row')).toHaveLength(2);
  });
});
