import { describe, expect, it } from 'vitest';
import { reloadPage, useHost } from './webdriver';

describe('the interface in the desktop shell', () => {
  const host = useHost();

  it('knows it runs in the desktop shell and shows the main layout at once, signed out', async () => {
    await host().session.waitFor('return document.querySelector("[data-road]")', 'the root');
    const state = await host().session.execute<string[]>(
      'return [document.documentElement.dataset.platform, document.querySelector("[data-road]").dataset.road]',
    );
    expect(state).toEqual(['desktopShell', 'main']);
  });

  it('applies a saved light theme and accent on the next start', async () => {
    await reloadPage(host().session, 'localStorage.setItem("tovren.theme", "light"); localStorage.setItem("tovren.accent", "#e0729a")');
    await host().session.waitFor('return document.querySelector("[data-road=main]")', 'the main layout');
    const applied = await host().session.execute<string[]>(
      'const s = document.documentElement; return [s.dataset.theme, s.style.getPropertyValue("--accent")]',
    );
    expect(applied).toEqual(['light', '#e0729a']);
  });
});
