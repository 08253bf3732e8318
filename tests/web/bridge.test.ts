import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { BRIDGE_MISSING, invoke } from '../../web/bridge/core';
import { listen } from '../../web/bridge/event';
import { getCurrentWindow } from '../../web/bridge/window';
import { installFakeShell } from './fakeShell';

const fakeShell = installFakeShell;

beforeEach(() => {
  delete window.__TOVREN_INTERNALS__;
});
afterEach(() => {
  delete window.__TOVREN_INTERNALS__;
});

describe('invoke', () => {
  it('posts the command with its arguments and resolves with the answer', async () => {
    const { bridge } = fakeShell(async () => ({ branch: 'main' }));
    await expect(invoke('git_status', { repo: '/r' })).resolves.toEqual({ branch: 'main' });
    expect(bridge.invoke).toHaveBeenCalledWith('git_status', { repo: '/r' });
  });

  it('passes the error text of a refused command on unchanged', async () => {
    fakeShell(() => Promise.reject('Command plugin:window|set_size not allowed by ACL'));
    await expect(invoke('plugin:window|set_size')).rejects.toBe('Command plugin:window|set_size not allowed by ACL');
  });

  it('rejects with a text outside the shell instead of throwing', async () => {
    const call = invoke('git_status', { repo: '/r' });
    await expect(call).rejects.toBe(BRIDGE_MISSING);
  });
});

describe('listen', () => {
  it('hands each event payload to the handler until unlistened', async () => {
    const { bridge, fire } = fakeShell();
    const received: unknown[] = [];
    const unlisten = await listen<string[]>('deep-link://new-url', (urls) => received.push(urls));
    const id = bridge.registerCallback.mock.results[0].value as number;
    expect(bridge.invoke).toHaveBeenCalledWith('plugin:event|listen', { event: 'deep-link://new-url', handler: id });

    fire(id, ['tovren://auth?code=1']);
    await unlisten();
    fire(id, ['tovren://auth?code=2']);

    expect(received).toEqual([['tovren://auth?code=1']]);
    expect(bridge.invoke).toHaveBeenLastCalledWith('plugin:event|unlisten', { event: 'deep-link://new-url', handler: id });
  });

  it('forgets its callback when the host refuses to listen', async () => {
    const { callbacks } = fakeShell(() => Promise.reject('Command plugin:event|listen not allowed by ACL'));
    await expect(listen('x', () => {})).rejects.toBe('Command plugin:event|listen not allowed by ACL');
    expect(callbacks.size).toBe(0);
  });
});

describe('window controls', () => {
  it.each([
    ['close', 'plugin:window|close'],
    ['minimize', 'plugin:window|minimize'],
    ['toggleMaximize', 'plugin:window|toggle_maximize'],
  ] as const)('%s sends %s for the calling window', async (action, command) => {
    const { bridge } = fakeShell();
    await getCurrentWindow()[action]();
    expect(bridge.invoke).toHaveBeenCalledWith(command, {});
  });
});
