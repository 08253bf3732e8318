// The Changes view's hunk navigator in Chromium on a long file whose lines wrap: every move
// leaves its hunk's row in the middle of the rows area, however far the move goes.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { whenRowStill } from '../hunkCentring';
import { launchBrowser, openPage, type WatchedPage } from './browser';
import { serveFixture, type ServedFixture } from './fixtures/serveFixture';

let fixture: ServedFixture;
let browser: Browser;
let view: WatchedPage;

beforeAll(async () => {
  fixture = await serveFixture('changesView');
  browser = await launchBrowser();
  view = await openPage(browser, { viewport: { width: 1140, height: 760 } });
  await view.page.goto(fixture.url);
});

afterAll(async () => {
  await view?.context.close();
  await browser?.close();
  await fixture?.close();
});

/** For looking at the view by eye: saved only where TOVREN_SCREENSHOT_DIR names a folder. */
async function keepScreenshot(name: string): Promise<void> {
  const folder = process.env.TOVREN_SCREENSHOT_DIR;
  if (folder) await view.page.screenshot({ path: `${folder}/${name}.png` });
}

// Each move draws blocks of long rows; a loaded machine takes its time over them.
describe('the hunk navigator on wrapping lines', { timeout: 180_000 }, () => {
  it('centres the row of every hunk it moves to, both ways and across the ends', async () => {
    const { page } = view;
    const position = page.locator('.tv-hunk-position');
    await page.waitForFunction(() => document.querySelectorAll('.tv-diff-rows [data-hunk-row]').length === 3_000);
    expect(await position.textContent()).toBe('1 / 3');
    const next = page.locator('.tv-hunk-arrow[title="Next change"]');
    const previous = page.locator('.tv-hunk-arrow[title="Previous change"]');
    for (const [arrow, shown, row] of [
      [next, '2 / 3', 1_400],
      [next, '3 / 3', 2_950],
      [next, '1 / 3', 12],
      [previous, '3 / 3', 2_950],
      [previous, '2 / 3', 1_400],
    ] as const) {
      await arrow.click();
      expect(await position.textContent()).toBe(shown);
      const { centre, top, bottom } = await page.evaluate(whenRowStill, row);
      // The lines wrap: the row is more than one line high.
      expect(bottom - top).toBeGreaterThan(22);
      expect(Math.abs((top + bottom) / 2 - centre), `row ${row}`).toBeLessThanOrEqual(2);
    }
    await keepScreenshot('changes-wrapping');
  });
});
