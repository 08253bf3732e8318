// @vitest-environment node
// Render plus sanitize in Chromium, on ordinary markdown and on pathological shapes of 10 KB,
// 100 KB and 1 MB. Run with: npx vitest bench --run --config bench/vitest.config.ts bench/markdownRender.bench.ts
// The figures that count are the table printed at the end: the median of a few renders inside the
// page, or what went wrong (the lexer's stack overflow on deep nesting, a render over the cap).
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { launchBrowser } from '../tests/e2e/web/browser';
import { serveFixture, type ServedFixture } from '../tests/e2e/web/fixtures/serveFixture';

const SIZES = [10_000, 100_000, 1_000_000];
const RUNS = 3;
// A render that takes longer than this is stopped with its page and reported as such.
const CAP_MS = 20_000;

const ORDINARY = `## Section

Some *emphasis*, some **strong** text, a [link](https://example.com/path) and \`inline code\`.
A second line of the same paragraph with ~~strike~~ and an autolink https://example.com.

- [x] a task
- an item with **bold**
  - a nested item

| Name | Value |
|------|-------|
| a    | 1     |

\`\`\`ts
const total = rows.reduce((sum, row) => sum + row.value, 0);
\`\`\`

> A quote with a <span>raw span</span> inside.

`;

const fill = (unit: string, size: number) => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);

const SHAPES: [string, (size: number) => string][] = [
  ['ordinary', (size) => fill(ORDINARY, size)],
  ['run of *', (size) => fill('*', size)],
  ['run of _', (size) => fill('_', size)],
  ['run of [', (size) => fill('[', size)],
  ['run of <', (size) => fill('<', size)],
  ['nested >', (size) => `${fill('>', size - 2)} x`],
  ['nested lists', (size) => {
    let text = '';
    for (let depth = 0; text.length < size; depth++) text += `${'  '.repeat(depth % 200)}- item\n`;
    return text.slice(0, size);
  }],
];

let fixture: ServedFixture;
let browser: Browser;
let page: Page;
const rows: string[] = [];

async function freshPage(): Promise<void> {
  page = await browser.newPage();
  await page.goto(fixture.url);
  await page.waitForFunction(() => window.markdownApi !== undefined);
}

async function measure(text: string): Promise<string> {
  const run = page.evaluate(
    ({ text, runs }) => {
      const times: number[] = [];
      for (let i = 0; i < runs; i++) {
        const start = performance.now();
        try {
          window.markdownApi.render(text);
        } catch (error) {
          return `throws ${error instanceof Error ? error.name : 'error'}`;
        }
        times.push(performance.now() - start);
      }
      times.sort((a, b) => a - b);
      return `${times[Math.floor(times.length / 2)].toFixed(1)} ms`;
    },
    { text, runs: RUNS },
  );
  let timer: ReturnType<typeof setTimeout> | undefined;
  const capped = new Promise<string>((resolve) => {
    timer = setTimeout(() => resolve(`over ${CAP_MS / 1000} s`), CAP_MS);
  });
  const figure = await Promise.race([run, capped]);
  clearTimeout(timer);
  if (figure.startsWith('over')) {
    await page.close().catch(() => {});
    await freshPage();
  }
  return figure;
}

beforeAll(async () => {
  fixture = await serveFixture('markdown');
  browser = await launchBrowser();
  await freshPage();
  for (const [name, make] of SHAPES) {
    const figures = [];
    for (const size of SIZES) figures.push(await measure(make(size)));
    rows.push(`${name.padEnd(14)}${figures.map((f) => f.padStart(18)).join('')}`);
  }
}, 30 * 60_000);

afterAll(async () => {
  console.log(
    `markdown render + sanitize in Chromium, median of ${RUNS}\n${'shape'.padEnd(14)}${SIZES.map((s) => `${s / 1000} KB`.padStart(18)).join('')}\n${rows.join('\n')}`,
  );
  await browser?.close();
  await fixture?.close();
});

describe('markdown render', () => {
  const text = fill(ORDINARY, 100_000);
  bench('100 KB of ordinary markdown', async () => {
    await page.evaluate((t) => void window.markdownApi.render(t), text);
  }, { iterations: 5 });
});
