// Mounts interface components on a fresh copy of the app's modules, so every test starts from
// the store's initial state.
import { render, type ComponentChild } from 'preact';
import { act } from 'preact/test-utils';
import { vi } from 'vitest';

export type Store = typeof import('../../web/shell/store');

let host: HTMLElement | null = null;

/**
 * Browsers announce a selection change in a task of its own; happy-dom does it in the middle of
 * the change, which makes an editor that has the focus re-enter its own update. The tests set
 * every selection through the editor, so the announcements are dropped.
 */
export function dropSelectionEvents(): void {
  const dispatch = document.dispatchEvent.bind(document);
  vi.spyOn(document, 'dispatchEvent').mockImplementation((event: Event) => event.type === 'selectionchange' || dispatch(event));
}

/**
 * The platform module as a page of another kind sees it, for the modules `freshApp` loads next.
 * The mock's factory hands over a copy made beforehand: a factory that awaits the real module may
 * leave an importer with the real module itself.
 */
export async function mockPlatform(kind: Record<string, unknown>): Promise<void> {
  const real = await vi.importActual<object>('../../web/shell/platform');
  vi.doMock('../../web/shell/platform', () => ({ ...real, ...kind }));
}

/** Fresh modules; `load` imports what the test renders, after the store. */
export async function freshApp<T>(load: () => Promise<T>): Promise<{ store: Store } & T> {
  vi.resetModules();
  const store = await import('../../web/shell/store');
  return { store, ...(await load()) };
}

export async function mount(node: ComponentChild): Promise<HTMLElement> {
  host = document.body.appendChild(document.createElement('div'));
  const target = host;
  await act(() => render(node, target));
  return target;
}

export async function unmount(): Promise<void> {
  const target = host;
  host = null;
  if (target) await act(() => render(null, target));
  document.body.replaceChildren();
}

/** Runs a change of state and lets the components and their effects catch up. */
export const step = (change: () => unknown) => act(async () => void (await change()));

/** Waits out `turns` turns of the microtask queue. */
export async function turnsPass(turns: number): Promise<void> {
  for (let turn = 0; turn < turns; turn += 1) await Promise.resolve();
}

/** Lets the awaited answers (pickers, questions, reads) land and the components catch up. */
export const settle = (turns = 10) => step(() => turnsPass(turns));

/** Lets a view that loads on first use replace its placeholder; `load` imports the view's module. */
export const arrival = (load: () => Promise<unknown>) =>
  step(async () => {
    await load();
    await turnsPass(10);
  });

export function key(init: KeyboardEventInit, target: EventTarget = window): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}
