import { render, type ComponentChild } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { lazyComponent, preloadWhenIdle } from '../../web/shell/lazyComponent';

const Fallback = () => <p>waiting</p>;
const Greeting = ({ name }: { name: string }) => <p>hello {name}</p>;

let host: HTMLElement;
function mount(node: ComponentChild) {
  host = document.createElement('div');
  document.body.append(host);
  render(node, host);
}

/** Lets pending loads settle and the components re-render. */
const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

afterEach(() => {
  render(null, host);
  host.remove();
});

describe('lazyComponent', () => {
  it('shows the fallback until the module arrives, then the component with its props', async () => {
    let arrive!: (module: { default: typeof Greeting }) => void;
    const load = vi.fn(() => new Promise<{ default: typeof Greeting }>((resolve) => (arrive = resolve)));
    const Lazy = lazyComponent<{ name: string }>(load, Fallback);
    await act(() => mount(<Lazy name="Ada" />));
    expect(host.textContent).toBe('waiting');
    arrive({ default: Greeting });
    await settle();
    expect(host.textContent).toBe('hello Ada');
  });

  it('shows a module that arrives after the first render and before its effects run', async () => {
    let arrive!: (module: { default: typeof Greeting }) => void;
    const Lazy = lazyComponent<{ name: string }>(() => new Promise((resolve) => (arrive = resolve)), Fallback);
    Lazy.preload();
    await act(async () => {
      mount(<Lazy name="Ada" />);
      arrive({ default: Greeting });
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    await settle();
    expect(host.textContent).toBe('hello Ada');
  });

  it('loads once and keeps the fallback for good when the load fails', async () => {
    const load = vi.fn(() => Promise.reject(new Error('offline')));
    const Lazy = lazyComponent<{ name: string }>(load, Fallback);
    await act(() => mount(<Lazy name="Ada" />));
    await settle();
    await act(() => render(null, host));
    await act(() => render(<Lazy name="Ada" />, host));
    await settle();
    expect(host.textContent).toBe('waiting');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('renders a loaded module at once on a later mount', async () => {
    const load = vi.fn(async () => ({ default: Greeting }));
    const Lazy = lazyComponent<{ name: string }>(load, Fallback);
    await act(() => mount(<Lazy name="Ada" />));
    await settle();
    await act(() => render(null, host));
    render(<Lazy name="Bo" />, host);
    expect(host.textContent).toBe('hello Bo');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('renders a preloaded module at its first mount, loaded once', async () => {
    const load = vi.fn(async () => ({ default: Greeting }));
    const Lazy = lazyComponent<{ name: string }>(load, Fallback);
    Lazy.preload();
    Lazy.preload();
    await settle();
    render(<Lazy name="Ada" />, host);
    expect(host.textContent).toBe('hello Ada');
    expect(load).toHaveBeenCalledTimes(1);
  });
});

describe('preloadWhenIdle', () => {
  it('preloads once the page has painted and the browser is idle, unless called off first', async () => {
    vi.useFakeTimers();
    const frames = new Map<number, () => void>();
    const idle: (() => void)[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: () => void) => frames.set(frames.size + 1, callback).size);
    vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
    vi.stubGlobal('requestIdleCallback', (callback: () => void) => idle.push(callback));
    const first = { preload: vi.fn() };
    const second = { preload: vi.fn() };
    preloadWhenIdle([first]);
    preloadWhenIdle([second])();
    // The frame before the paint, the task after it, then the idle moment.
    for (const callback of frames.values()) callback();
    vi.advanceTimersByTime(0);
    expect(first.preload).not.toHaveBeenCalled();
    for (const callback of idle) callback();
    expect([first.preload.mock.calls.length, second.preload.mock.calls.length]).toEqual([1, 0]);
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });
});
