import { render, type ComponentChild } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { lazyComponent } from '../../web/shell/lazyComponent';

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
});
