import { afterEach, describe, expect, it, vi } from 'vitest';

const DESKTOP_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 Version/18.0 Safari/605.1.15';
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 Chrome/126.0 Mobile Safari/537.36';

interface Device {
  agent: string;
  width: number;
  coarse: boolean;
  shellGlobal?: '__TOVREN_INTERNALS__' | '__TOVREN_IPC__';
}

function useDevice({ agent, width, coarse, shellGlobal }: Device): void {
  vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(agent);
  vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(width);
  window.matchMedia = ((query: string) => ({ matches: coarse && query === '(pointer: coarse)' })) as typeof window.matchMedia;
  if (shellGlobal) (window as unknown as Record<string, unknown>)[shellGlobal] = {};
}

async function loadPlatform(device: Device) {
  useDevice(device);
  vi.resetModules();
  return import('../../web/shell/platform');
}

afterEach(() => {
  vi.restoreAllMocks();
  delete window.__TOVREN_INTERNALS__;
  delete window.__TOVREN_IPC__;
});

describe('platform detection', () => {
  it.each<[string, Device, boolean, string]>([
    ['a coarse pointer at 820 px', { agent: DESKTOP_AGENT, width: 820, coarse: true, shellGlobal: '__TOVREN_IPC__' }, true, 'mobileShell'],
    ['a coarse pointer at 1 px', { agent: DESKTOP_AGENT, width: 1, coarse: true, shellGlobal: '__TOVREN_IPC__' }, true, 'mobileShell'],
    ['a coarse pointer at 821 px', { agent: DESKTOP_AGENT, width: 821, coarse: true, shellGlobal: '__TOVREN_INTERNALS__' }, false, 'desktopShell'],
    ['a coarse pointer with no width yet', { agent: DESKTOP_AGENT, width: 0, coarse: true, shellGlobal: '__TOVREN_IPC__' }, false, 'desktopShell'],
    ['a fine pointer in a small window', { agent: DESKTOP_AGENT, width: 500, coarse: false, shellGlobal: '__TOVREN_IPC__' }, false, 'desktopShell'],
    ['a "Mobile" agent in a wide window', { agent: 'Foo Mobile Bar', width: 1600, coarse: false, shellGlobal: '__TOVREN_INTERNALS__' }, true, 'mobileShell'],
    ['a phone without the shell', { agent: PHONE_AGENT, width: 390, coarse: true }, true, 'web'],
    ['a desktop browser', { agent: DESKTOP_AGENT, width: 1600, coarse: false }, false, 'web'],
  ])('%s', async (_name, device, mobile, kind) => {
    const platform = await loadPlatform(device);
    expect(platform.isMobileDevice()).toBe(mobile);
    expect(platform.detectPlatform()).toBe(kind);
    expect(platform.platformKind).toBe(kind);
  });

  it('does not count a coarse pointer when the page cannot query media', async () => {
    useDevice({ agent: DESKTOP_AGENT, width: 500, coarse: true });
    (window as { matchMedia?: unknown }).matchMedia = undefined;
    const { isMobileDevice } = await import('../../web/shell/platform');
    expect(isMobileDevice()).toBe(false);
  });

  it('keeps the kind decided at load when the window is resized', async () => {
    const platform = await loadPlatform({ agent: DESKTOP_AGENT, width: 600, coarse: true, shellGlobal: '__TOVREN_IPC__' });
    vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1200);
    expect(platform.detectPlatform()).toBe('desktopShell');
    expect(platform.platformKind).toBe('mobileShell');
  });

  it.each([
    { agent: PHONE_AGENT, android: true, kind: 'mobileShell' },
    { agent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0) Mobile/15E148', android: false, kind: 'mobileShell' },
  ])('derives the flags for $kind on $agent', async ({ agent, android, kind }) => {
    const platform = await loadPlatform({ agent, width: 390, coarse: true, shellGlobal: '__TOVREN_IPC__' });
    expect(platform.platformKind).toBe(kind);
    expect(platform.isAndroidShell).toBe(android);
    expect([platform.isMobileShell, platform.isDesktopShell, platform.isWeb]).toEqual([true, false, false]);
    expect(platform.coarsePointer).toBe(true);
  });
});
