// @vitest-environment node
// Time to rows on screen in the Changes view in Chromium, measured inside the page: opening the
// view on a repository with 200 changed files, and choosing a 10,000-line file with 1 % of its
// lines changed until all its rows are drawn.
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/changesViewBrowser.bench.ts
// The figures that count are the medians printed at the end; the bench rows also count the
// driver's round trip.
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { launchBrowser } from '../tests/e2e/web/browser';
import { serveFolder, type ServedFixture } from '../tests/e2e/web/fixtures/serveFixture';

let fixture: ServedFixture;
let browser: Browser;
let page: Page;
const figures = { open: [] as number[], selectBig: [] as number[] };

beforeAll(async () => {
  fixture = await serveFolder(fileURLToPath(new URL('./fixtures/changesView', import.meta.url)));
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(fixture.url);
  await page.waitForFunction(() => window.changesProbe !== undefined);
}, 120_000);

afterAll(async () => {
  const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  if (figures.open.length > 0) {
    console.log(
      `Changes view in Chromium: open on 200 files, median ${median(figures.open).toFixed(1)} ms; ` +
        `choose a 10,000-line file with 1 % changed, median ${median(figures.selectBig).toFixed(1)} ms ` +
        `(${figures.selectBig.length} runs)`,
    );
  }
  await browser?.close();
  await fixture?.close();
});

describe('Changes view in Chromium, time to rows on screen', () => {
  bench('open on 200 changed files', async () => void figures.open.push(await page.evaluate(() => window.changesProbe.open())), {
    iterations: 10,
    time: 0,
  });
  bench(
    'choose a 10,000-line file with 1 % changes',
    async () => void figures.selectBig.push(await page.evaluate(() => window.changesProbe.selectBig())),
    { iterations: 5, time: 0 },
  );
});
