// @vitest-environment node
// The save's own task in Chromium on the 10,000-line file with the fullest history the page's
// local storage holds, measured inside the page: the first save after a load, a save that the
// newest snapshot decides, and a save that keeps a snapshot; beside each, the snapshot offer
// alone, timed on its own save of the same kind.
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/saveBrowser.bench.ts
// Goal: no save's task over 50 ms. The figures that count are printed at the end.
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { launchBrowser } from '../tests/e2e/web/browser';
import { serveFolder, type ServedFixture } from '../tests/e2e/web/fixtures/serveFixture';
import type { SaveKind as Kind } from './fixtures/save/main';

const DECIDED_PER_LOAD = 5;
const KEPT_PER_LOAD = 2;

let fixture: ServedFixture;
let browser: Browser;
let page: Page;
let url: string;
let snapshots = 0;
const KINDS: readonly Kind[] = ['first', 'decided', 'kept'];
const SHOWN: Record<Kind, string> = {
  first: 'first save after a load',
  decided: 'decided by the newest snapshot',
  kept: 'keeping a snapshot',
};
const figures = Object.fromEntries(KINDS.map((kind) => [kind, { save: [] as number[], offer: [] as number[] }])) as Record<
  Kind,
  { save: number[]; offer: number[] }
>;

const timed = (kind: Kind, offerOnly: boolean) =>
  page.evaluate(([k, only]) => window.saveProbe.timedSave(k, only), [kind, offerOnly] as const);

async function load(): Promise<void> {
  await page.goto(url);
  await page.waitForFunction(() => window.saveProbe !== undefined);
}

beforeAll(async () => {
  fixture = await serveFolder(fileURLToPath(new URL('./fixtures/save', import.meta.url)));
  url = `${fixture.url}?t=${Date.now()}`;
  browser = await launchBrowser();
  page = await browser.newPage();
  await load();
  snapshots = await page.evaluate(() => window.saveProbe.fill());
}, 300_000);

afterAll(async () => {
  const sorted = (values: number[]) => [...values].sort((a, b) => a - b);
  const ms = (value: number) => `${value.toFixed(1)} ms`;
  const line = (values: number[]) => `median ${ms(sorted(values)[Math.floor(values.length / 2)])}, longest ${ms(sorted(values).at(-1)!)}`;
  if (figures.first.save.length > 0) {
    const after = await page.evaluate(() => window.saveProbe.snapshots());
    console.log(
      `Save in Chromium, 10,000-line file with ${snapshots} snapshots stored (${after} after the runs; the storage holds no more), ` +
        `${figures.first.save.length} loads (goal: no save's task over 50 ms):`,
    );
    for (const kind of KINDS) {
      console.log(`  ${SHOWN[kind]}: whole save ${line(figures[kind].save)}; snapshot offer alone ${line(figures[kind].offer)}`);
    }
  }
  await browser?.close();
  await fixture?.close();
});

describe('the save of a 10,000-line file with a full history, in Chromium', () => {
  bench(
    'a load, its first save, saves the newest snapshot decides, saves that keep one',
    async () => {
      // The first save of a load is either kind of measure, so each load gives one of them.
      await load();
      figures.first.save.push(await timed('first', false));
      await load();
      figures.first.offer.push(await timed('first', true));
      for (const kind of ['decided', 'kept'] as const) {
        for (let i = 0; i < (kind === 'decided' ? DECIDED_PER_LOAD : KEPT_PER_LOAD); i++) {
          figures[kind].save.push(await timed(kind, false));
          figures[kind].offer.push(await timed(kind, true));
        }
      }
    },
    { iterations: 5, time: 0 },
  );
});
