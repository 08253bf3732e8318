import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dropSelectionEvents, freshApp, mount, step, unmount, type Store } from './freshApp';

vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

let store: Store;
let host: HTMLElement;
let width: number;

async function mountLayout(startWidth: number): Promise<void> {
  width = startWidth;
  vi.spyOn(window, 'innerWidth', 'get').mockImplementation(() => width);
  const app = await freshApp(() => import('../../web/shell/MainLayout'));
  store = app.store;
  host = await mount(<app.MainLayout />);
}

const resize = (to: number) =>
  step(() => {
    width = to;
    window.dispatchEvent(new Event('resize'));
  });

const shown = () => ({
  explorer: host.querySelector('[aria-label="Explorer"]') !== null,
  floating: host.querySelector('.tv-explorer-float') !== null,
  backdrop: host.querySelector('.tv-explorer-backdrop') !== null,
  statusBar: host.querySelector('.tv-status') !== null,
});

beforeEach(() => dropSelectionEvents());

afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

describe('main layout', () => {
  it('stands the explorer inline at 640 px and floats it over a backdrop below, switching at once', async () => {
    await mountLayout(640);
    expect(shown()).toEqual({ explorer: true, floating: false, backdrop: false, statusBar: true });
    await resize(639);
    expect(shown()).toEqual({ explorer: true, floating: true, backdrop: true, statusBar: true });
    await step(() => host.querySelector<HTMLElement>('.tv-explorer-backdrop')!.click());
    expect(store.sidebarOpen.value).toBe(false);
    expect(shown().explorer).toBe(false);
  });

  it('stops following the window once it is gone', async () => {
    await mountLayout(1200);
    await unmount();
    await resize(500);
    expect(store.narrow.value).toBe(false);
  });

  it.each<['diff' | 'devices', { explorer: boolean; title: string; heading: string }]>([
    ['diff', { explorer: true, title: 'h2', heading: 'CLOUD HISTORY' }],
    ['devices', { explorer: false, title: '.tv-sync-label', heading: 'SYNC' }],
  ])('the %s view loads behind a spinner, without the status bar', async (view, { explorer, title, heading }) => {
    await mountLayout(1200);
    await step(() => store.setView(view));
    expect(host.querySelector('[role="progressbar"]')).not.toBeNull();
    expect(shown()).toMatchObject({ explorer, statusBar: false });
    await vi.waitFor(() => expect(host.querySelector(title)?.textContent).toBe(heading), {
      timeout: 15_000, // the first import transforms the view and its modules
    });

    await step(() => store.setView('editor'));
    expect(shown()).toMatchObject({ explorer: true, statusBar: true });
    expect(host.querySelector('.cm-editor')).not.toBeNull();
    // Once loaded, the view comes back at once.
    await step(() => store.setView(view));
    expect(host.querySelector('[role="progressbar"]')).toBeNull();
    expect(host.querySelector(title)?.textContent).toBe(heading);
  });
});
