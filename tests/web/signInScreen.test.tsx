// The sign-in card against the sign-in options as they arrive, fail and arrive later.
import { signal } from '@preact/signals';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthConfig } from '../../web/account/service';
import { mount, step, unmount } from './freshApp';

const authConfig = signal<AuthConfig | null>(null);
const loadAuthConfig = vi.fn(async () => {});
const signIn = vi.fn();
vi.mock('../../web/account/service', async (original) => ({ ...(await original<object>()), authConfig, loadAuthConfig }));
vi.mock('../../web/account/signIn', () => ({ signIn }));

const { default: SignInScreen } = await import('../../web/account/SignInScreen');

let host: HTMLElement;
const buttons = () => [...host.querySelectorAll('button')].map((b) => b.textContent);
const texts = () => [...host.querySelectorAll('h1, p')].map((p) => p.textContent);
const focusWindow = () => act(() => void window.dispatchEvent(new Event('focus')));

beforeEach(async () => {
  authConfig.value = null;
  loadAuthConfig.mockClear();
  signIn.mockClear();
  host = await mount(<SignInScreen />);
});
afterEach(unmount);

describe('SignInScreen', () => {
  it.each<[string, AuthConfig | null, string[], string[]]>([
    ['unknown options', null, [], []],
    ['GitHub alone', { github: true, google: false }, ['Continue with GitHub'], []],
    ['both providers', { github: true, google: true }, ['Continue with GitHub', 'Continue with Google'], []],
    ['no provider', { github: false, google: false }, [], ['No sign-in methods are configured yet.']],
  ])('with %s shows the heading and %j', async (_label, config, shown, note) => {
    await step(() => (authConfig.value = config));
    expect(buttons()).toEqual(shown);
    expect(texts()).toEqual(['Sign in to Tovren', 'Your private workspace, synced across the web.', ...note]);
  });

  it('each provider button signs in with its provider', async () => {
    await step(() => (authConfig.value = { github: true, google: true }));
    for (const button of host.querySelectorAll('button')) await step(() => button.click());
    expect(signIn.mock.calls).toEqual([['github'], ['google']]);
  });

  it('loads unknown options on mount and at every return of the focus, and stops once they are known', async () => {
    expect(loadAuthConfig).toHaveBeenCalledTimes(1);
    await focusWindow();
    await focusWindow();
    expect(loadAuthConfig).toHaveBeenCalledTimes(3);
    await step(() => (authConfig.value = { github: false, google: true }));
    await focusWindow();
    expect(loadAuthConfig).toHaveBeenCalledTimes(3);
    expect(buttons()).toEqual(['Continue with Google']);

    await unmount();
    authConfig.value = null;
    await focusWindow();
    expect(loadAuthConfig).toHaveBeenCalledTimes(3);
  });
});
