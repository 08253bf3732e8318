import { searchPanelOpen } from '@codemirror/search';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ViewId } from '../../web/shell/store';
import { arrival, dropSelectionEvents, freshApp, mount, step, unmount, type Store } from './freshApp';

vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));
const refreshGitStatus = vi.hoisted(() => vi.fn(async () => {}));
vi.mock('../../web/vcs/git', async (original) => ({ ...(await original<object>()), refreshGitStatus }));

let store: Store;
let host: HTMLElement;

beforeEach(async () => {
  dropSelectionEvents();
  vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1200);
  const app = await freshApp(() => import('../../web/shell/MainLayout'));
  store = app.store;
  host = await mount(<app.MainLayout />);
});

afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

const item = (id: string) => host.querySelector<HTMLElement>(`.tv-rail [title="${id}"]`)!;
const click = (id: string) => step(() => item(id).click());
const highlighted = () => [...host.querySelectorAll('.tv-rail-item-active')].map((e) => e.getAttribute('title'));
const explorerShown = () => host.querySelector('[aria-label="Explorer"]') !== null;
const badge = () => item('scm').querySelector('.tv-rail-badge')?.textContent ?? null;

describe('activity rail', () => {
  it('lists its items top to bottom, settings after the gap', () => {
    expect([...host.querySelectorAll('.tv-rail > *')].map((e) => e.getAttribute('title') ?? e.className)).toEqual([
      'files',
      'search',
      'scm',
      'cloud',
      'tv-rail-gap',
      'settings',
    ]);
  });

  it.each<[string, ViewId, ViewId, string[]]>([
    ['scm', 'editor', 'diff', ['scm']],
    ['cloud', 'editor', 'devices', ['cloud']],
    ['files', 'diff', 'editor', ['files']],
    ['files', 'devices', 'editor', ['files']],
  ])('%s from the %s view shows the %s view', async (id, from, to, lit) => {
    await step(() => store.setView(from));
    await click(id);
    expect(store.activeView.value).toBe(to);
    expect(highlighted()).toEqual(lit);
  });

  it('files returns to the editor with the explorer open, then toggles the explorer, lit either way', async () => {
    await step(() => {
      store.sidebarOpen.value = false;
      store.setView('diff');
    });
    await click('files');
    expect([store.activeView.value, explorerShown()]).toEqual(['editor', true]);
    await click('files');
    expect([store.activeView.value, explorerShown()]).toEqual(['editor', false]);
    expect(highlighted()).toEqual(['files']);
    await click('files');
    expect(explorerShown()).toBe(true);
  });

  it('search in the editor view opens the panel at once; from the Sync panel once the editor exists', async () => {
    await click('search');
    expect(searchPanelOpen(store.currentEditor.value!.state)).toBe(true);
    expect(store.searchRequest.value).toBe(false);
    await step(() => store.setView('devices'));
    await click('search');
    expect(store.activeView.value).toBe('editor');
    expect(searchPanelOpen(store.currentEditor.value!.state)).toBe(true);
    expect(store.searchRequest.value).toBe(false);
    expect(highlighted()).toEqual(['files']);
  });

  it('settings opens and closes the drawer, lit while it is open', async () => {
    await click('settings');
    expect(store.settingsOpen.value).toBe(true);
    expect(highlighted()).toEqual(['files', 'settings']);
    await click('settings');
    expect(store.settingsOpen.value).toBe(false);
    expect(highlighted()).toEqual(['files']);
  });

  it('scm asks for a fresh git status', async () => {
    refreshGitStatus.mockClear();
    await click('scm');
    expect(refreshGitStatus).toHaveBeenCalledOnce();
  });

  it('badges scm with the number of unsaved files, none at 0', async () => {
    expect(badge()).toBeNull();
    const twelve = Array.from({ length: 12 }, (_, i) => `f${i}.ts`);
    await step(() => (store.dirtyPaths.value = new Set(twelve)));
    expect(badge()).toBe('12');
    await step(() => (store.dirtyPaths.value = new Set()));
    expect(badge()).toBeNull();
  });

  it('a palette asked for in another view opens once the editor view is back', async () => {
    const palette = () => host.querySelector('[aria-label="Command palette"]');
    await click('scm');
    await step(() => host.querySelector<HTMLElement>('[title="Command palette"]')!.click());
    expect(store.paletteOpen.value).toBe(true);
    expect(palette()).toBeNull();
    await click('files');
    await arrival(() => import('../../web/shell/CommandPalette'));
    expect(palette()).not.toBeNull();
  });
});
