import { signal } from '@preact/signals';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../web/account/service';

const currentUser = signal<User | null | undefined>(undefined);
const loadCurrentUser = vi.fn(async () => {});
// Nothing reaches a service: the calls that need a session answer at once.
vi.mock('../../web/account/service', async (original) => ({
  ...(await original<object>()),
  currentUser,
  loadCurrentUser,
  loadAuthConfig: async () => {},
  signedOutInShell: () => true,
}));
// Every code is unknown to the service.
vi.mock('../../web/account/shares', async (original) => ({
  ...(await original<object>()),
  fetchPublicShare: async () => null,
}));

let host: HTMLElement;

async function mountRoot(kind: 'web' | 'desktopShell' | 'mobileShell') {
  vi.doMock('../../web/shell/platform', () => ({
    isWeb: kind === 'web',
    isDesktopShell: kind === 'desktopShell',
    isMobileShell: kind === 'mobileShell',
    isAndroidShell: false,
    coarsePointer: false,
  }));
  vi.resetModules();
  const { AppRoot } = await import('../../web/shell/AppRoot');
  host = document.createElement('div');
  document.body.append(host);
  await act(() => render(<AppRoot />, host));
  await settle();
}

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
/** Waits for a lazily loaded screen to replace its spinner. */
const loaded = (title: string) => vi.waitFor(() => expect(heading()).toBe(title), { timeout: 10_000 });
const road = () => host.querySelector('[data-road]')?.getAttribute('data-road');
const heading = () => host.querySelector('h1')?.textContent;
const setUser = (user: User | null | undefined) => act(() => void (currentUser.value = user));

beforeEach(() => {
  currentUser.value = undefined;
  loadCurrentUser.mockClear();
  sessionStorage.clear();
  history.replaceState(null, '', '/app');
});

afterEach(() => {
  render(null, host);
  host.remove();
  vi.doUnmock('../../web/shell/platform');
});

describe('AppRoot on the web', () => {
  it('waits for the user with the spinner and asks for the user once', async () => {
    await mountRoot('web');
    expect(road()).toBe('loading');
    expect(host.querySelector('[role="progressbar"]')).not.toBeNull();
    expect(loadCurrentUser).toHaveBeenCalledTimes(1);
  });

  it('does not ask again for a user that is already known', async () => {
    currentUser.value = null;
    await mountRoot('web');
    expect(road()).toBe('signin');
    expect(loadCurrentUser).not.toHaveBeenCalled();
  });

  it('goes from the viewer to the sign-in screen for good once the visitor chooses to sign in', async () => {
    history.replaceState(null, '', '/app?join=abc');
    await mountRoot('web');
    await setUser(null);
    await loaded('This link is no longer available');
    expect(road()).toBe('viewer');

    await act(() => host.querySelector('button')!.click());
    await loaded('Sign in to Tovren');
    expect(road()).toBe('signin');

    await setUser({ name: 'Ada' });
    expect(road()).toBe('main');
    await setUser(null);
    expect(road()).toBe('signin');
  });

  it('takes the waiting code when the user is known, and returns to the viewer when the session is lost', async () => {
    history.replaceState(null, '', '/app?join=abc');
    await mountRoot('web');
    expect(sessionStorage.getItem('tovren.join')).toBe('abc');
    await setUser({ name: 'Ada' });
    expect(road()).toBe('main');
    expect(sessionStorage.getItem('tovren.join')).toBeNull();

    await setUser(null);
    await settle();
    expect(road()).toBe('viewer');
  });

  it('shows the sign-in screen to a signed-out visitor without a code', async () => {
    await mountRoot('web');
    await setUser(null);
    await loaded('Sign in to Tovren');
    expect(road()).toBe('signin');
  });
});

describe('AppRoot in the shells', () => {
  it('shows the main layout at once on the desktop, whoever is signed in', async () => {
    history.replaceState(null, '', '/app?join=abc');
    await mountRoot('desktopShell');
    expect(road()).toBe('main');
    expect(loadCurrentUser).not.toHaveBeenCalled();
    expect(location.search).toBe('?join=abc');
  });

  it('shows the phone layout once its module has loaded', async () => {
    await mountRoot('mobileShell');
    expect(road()).toBe('phone');
    await loaded('Files');
  });
});
