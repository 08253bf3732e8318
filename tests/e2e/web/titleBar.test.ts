// The title bar of the hosted web build: no window buttons, the account menu of the signed-in
// user, and the theme switch, in Debian Chromium.
import { describe, expect, it } from 'vitest';
import { useSignedInPage } from './browser';

const page = useSignedInPage('ada');

describe('title bar in the hosted web app', () => {
  it('shows no window buttons and the title with its suffix', async () => {
    expect(await page().locator('.tv-window-button').count()).toBe(0);
    expect(await page().locator('.tv-title').innerText()).toBe('predict.ts — tovren-core');
    const bar = await page().locator('.tv-titlebar').boundingBox();
    expect(bar?.height).toBe(40);
  });

  it('switches the theme of the whole page', async () => {
    await page().getByTitle('Light theme').click();
    expect(await page().evaluate(() => document.documentElement.dataset.theme)).toBe('light');
    expect(await page().locator('.tv-titlebar').evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(243, 243, 241)');
    await page().getByTitle('Dark theme').click();
    expect(await page().locator('.tv-titlebar').evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(21, 24, 30)');
  });

  it('the account menu names the user and signs out', async () => {
    const pill = page().locator('.tv-account-button');
    expect(await pill.getAttribute('title')).toBe('ada@example.com');
    expect(await pill.locator('.tv-account-initial').innerText()).toBe('A');
    expect(await pill.locator('.tv-account-label').innerText()).toBe('ada');
    await pill.click();
    const popover = page().locator('.tv-account-popover');
    expect(await popover.innerText()).toMatch(/^ada\s+ada@example\.com\s+Sign out$/);
    // A click anywhere outside closes it.
    await page().mouse.click(600, 400);
    expect(await popover.count()).toBe(0);
    await pill.click();
    await page().getByRole('menuitem', { name: 'Sign out' }).click();
    // Signed out on the web, the sign-in screen takes the main layout's place.
    await page().waitForSelector('[data-road="main"]', { state: 'detached' });
    expect(await page().locator('.tv-account-button').count()).toBe(0);
  });
});
