// The Sync panel of the hosted web app in Chromium: connecting GitHub goes through the service
// and back, and the panel then shows the connection and takes the mark out of the address.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService } from '../../servers/hostedService.mjs';
import { launchBrowser, openPage, requireDist, signIn, type WatchedPage } from './browser';

describe('the Sync panel in the browser', () => {
  let service: Awaited<ReturnType<typeof startHostedService>>;
  let browser: Browser;
  let watched: WatchedPage;
  beforeAll(async () => {
    service = await startHostedService({ distDir: requireDist() });
    browser = await launchBrowser();
    watched = await openPage(browser, { viewport: { width: 380, height: 760 } });
    await signIn(watched.page, service);
  });
  afterAll(async () => {
    await watched?.context.close();
    await browser?.close();
    await service?.close();
    expect(watched?.errors ?? []).toEqual([]);
  });

  it('Connect GitHub asks, goes through the service and comes back connected without the mark', async () => {
    const { page } = watched;
    await page.goto(`${service.url}/app`);
    await page.click('[aria-label="cloud"]');
    const questions: string[] = [];
    page.once('dialog', (dialog) => {
      questions.push(dialog.message());
      void dialog.accept();
    });
    await page.click('text=Connect GitHub');
    await page.waitForURL((url) => url.searchParams.get('github') === 'connected');
    expect(questions[0]?.startsWith('Connect GitHub for sync?\n\n')).toBe(true);
    await page.click('[aria-label="cloud"]');
    await page.waitForSelector('text=✓ @octo');
    await page.waitForFunction(() => !new URL(location.href).searchParams.has('github'));
    expect(new URL(page.url()).pathname + new URL(page.url()).search).toBe('/app');
    // The page is a phone's width: nothing sticks out sideways.
    expect(await page.evaluate(() => document.scrollingElement!.scrollWidth <= window.innerWidth)).toBe(true);
  });
});
