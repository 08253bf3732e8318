// @vitest-environment node
// Sign-in in the hosted web app: a page navigation to the service; links are the shells' only.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { signIn } from '../../web/account/signIn';
import { initDeepLinks } from '../../web/account/deepLinks';
import { installFakeShell } from './fakeShell';

vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false }));

afterEach(() => vi.unstubAllGlobals());

describe('on the web', () => {
  it.each(['github', 'google'] as const)('signIn with %s leaves the page for the service', (provider) => {
    const page = { location: { href: 'https://tovren.example/app' } };
    vi.stubGlobal('window', page);
    vi.stubGlobal('localStorage', undefined);
    signIn(provider);
    expect(page.location.href).toBe(`/api/auth/${provider}`);
  });

  it('initDeepLinks does nothing', async () => {
    vi.stubGlobal('window', {});
    const shell = installFakeShell();
    await initDeepLinks();
    expect(shell.bridge.invoke).not.toHaveBeenCalled();
  });
});
