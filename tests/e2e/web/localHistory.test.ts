// Saves keep the edited text on the device even when local storage is full: the largest history
// gives up its oldest snapshots to make room.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService, type HostedService } from '../../servers/hostedService.mjs';
import { fillStorageWithHistory, historyTimes } from '../fullStorage';
import { launchBrowser, openPage, requireDist, signIn, type WatchedPage } from './browser';

const BIG = 'tovren.hist:notes/big.txt';

let service: HostedService;
let browser: Browser;
let watched: WatchedPage;
let page: Page;

beforeAll(async () => {
  service = await startHostedService({ distDir: requireDist() });
  browser = await launchBrowser();
  watched = await openPage(browser, { viewport: { width: 1140, height: 720 } });
  page = watched.page;
  await signIn(page, service);
  await page.goto(`${service.url}/app`);
  await page.waitForSelector('[data-road="main"] .cm-content');
});

afterAll(async () => {
  await watched?.context.close();
  await browser?.close();
  await service?.close();
  expect(watched?.errors ?? []).toEqual([]);
});

describe('a full local storage', () => {
  // Filling megabytes of storage takes a while in a loaded browser.
  it('still caches the edited file, taking the room from the oldest snapshots of the largest history', { timeout: 180_000 }, async () => {
    const filled = await page.evaluate(fillStorageWithHistory, BIG);
    expect(filled.count).toBeGreaterThan(2);

    await page.locator('.cm-line').nth(2).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' // kept');
    await page.waitForFunction(() => localStorage.getItem('tovren.buf:src/predict.ts')?.includes(' // kept'));

    const times = await page.evaluate(historyTimes, BIG);
    expect(times.length).toBeGreaterThan(0);
    expect(times.length).toBeLessThan(filled.count);
    expect(times[0]).toBeGreaterThan(filled.first);
    expect(times.at(-1)).toBe(filled.last);
    expect(times).toEqual([...times].sort((a, b) => a - b));
    const own = await page.evaluate(() => JSON.parse(localStorage.getItem('tovren.hist:src/predict.ts') ?? '[]'));
    expect(own).toHaveLength(1);
    expect(own[0].content).toContain(' // kept');
  });
});
