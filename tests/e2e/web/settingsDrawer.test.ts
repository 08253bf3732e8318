// The settings drawer in the hosted web build: the hosted model chosen and used at once, and the
// two account actions carried out against the stand-in service.
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { HOSTED_COMPLETION, startHostedService, type HostedService } from '../../servers/hostedService.mjs';
import { launchBrowser, openPage, requireDist, signIn, type WatchedPage } from './browser';

let service: HostedService;
let browser: Browser;
let watched: WatchedPage;
let page: Page;

beforeAll(async () => {
  service = await startHostedService({ distDir: requireDist() });
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
  await service?.close();
});

beforeEach(async () => {
  watched = await openPage(browser, { viewport: { width: 1140, height: 720 } });
  page = watched.page;
  await signIn(page, service);
  await page.goto(`${service.url}/app`);
  await page.waitForSelector('[data-road="main"] .cm-content');
});
afterEach(async () => {
  await watched.context.close();
  service.requests.length = 0;
  expect(watched.errors).toEqual([]);
});

const drawer = () => page.getByRole('dialog', { name: 'Settings' });
const accountCalls = () => service.requests.filter((r) => r.path.startsWith('/api/account/')).map((r) => r.path);

async function openDrawer(): Promise<void> {
  await page.locator('.tv-rail-item[title="settings"]').click();
  await drawer().locator('.tv-settings-account').waitFor();
  // The stored settings replace the form when their load ends, so choices are made after it.
  await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => e.name.endsWith('/api/ai/config')));
}

async function confirmWith(open: string, word: string): Promise<void> {
  await drawer().getByRole('button', { name: open }).click();
  const input = drawer().getByPlaceholder('Type DELETE to confirm');
  await expect.poll(() => input.evaluate((el) => el === document.activeElement)).toBe(true);
  await page.keyboard.type(word);
  await page.keyboard.press('Enter');
}

describe('settings drawer', () => {
  it('saves the hosted model, and the next edit shows its completion', async () => {
    await openDrawer();
    await drawer().getByLabel('Provider').selectOption('hosted');
    await drawer().getByRole('button', { name: 'Save' }).click();
    await drawer().getByRole('button', { name: 'Saved ✓' }).waitFor();
    const saves = service.requests.filter((r) => r.method === 'PUT' && r.path === '/api/ai/config');
    expect(saves.map((r) => r.body)).toEqual(['{"provider":"hosted"}']);

    // A click beside the drawer closes it.
    await page.mouse.click(300, 300);
    await drawer().waitFor({ state: 'detached' });

    await page.locator('.cm-line').nth(0).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' const answer =');
    await expect.poll(() => page.locator('.cm-tovren-ghost-text').textContent(), { timeout: 15_000 }).toBe(HOSTED_COMPLETION);
    expect(service.requests.some((r) => r.method === 'POST' && r.path === '/api/complete')).toBe(true);
  });

  it('a failed deletion keeps the box, the text and the session', async () => {
    service.override('POST', '/api/account/delete', { status: 500, body: { error: 'down' } });
    try {
      await openDrawer();
      await confirmWith('Delete my account', ' delete ');
      await drawer().getByText('Something went wrong — please try again.').waitFor();
      expect(await drawer().getByPlaceholder('Type DELETE to confirm').inputValue()).toBe(' delete ');
      expect(accountCalls()).toEqual(['/api/account/delete']);
      await page.reload();
      await page.waitForSelector('[data-road="main"] .cm-content');
    } finally {
      service.clearOverrides();
    }
  });

  it('a confirmed wipe reloads the page still signed in', async () => {
    await openDrawer();
    await Promise.all([page.waitForEvent('load'), confirmWith('Delete all my data', 'DELETE')]);
    await page.waitForSelector('[data-road="main"] .cm-content');
    expect(accountCalls()).toEqual(['/api/account/wipe']);
    expect(await drawer().count()).toBe(0);
  });

  it('a confirmed deletion shows the sign-in screen', async () => {
    await openDrawer();
    await confirmWith('Delete my account', 'Delete');
    await page.waitForSelector('[data-road="signin"]');
    expect(accountCalls()).toEqual(['/api/account/delete']);
    expect(await drawer().count()).toBe(0);
  });
});
