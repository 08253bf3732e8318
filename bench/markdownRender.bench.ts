// @vitest-environment node
// Render plus sanitize in Chromium, on ordinary markdown and on pathological shapes of 10 KB,
// 100 KB and 1 MB, with marked's own parse of the same text beside it. Run with:
// npx vitest bench --run --config bench/vitest.config.ts bench/markdownRender.bench.ts
// The figures that count are the table printed at the end: the median of a few renders inside the
// page, and of as many parses by marked alone taken in turn with them, or what went wrong (the
// lexer's stack overflow on deep nesting, a render over the cap). Goals: a render at most twice
// marked's own parse at each size, and none over 50 ms up to 100 KB: each render is one task.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { launchBrowser } from '../tests/e2e/web/browser';
import { serveFixture, type ServedFixture } from '../tests/e2e/web/fixtures/serveFixture';

const SIZES = [10_000, 100_000, 1_000_000];
const RUNS = 5;
// Renders and parses of one text that take longer than this together are stopped with their page
// and reported as such.
const CAP_MS = 40_000;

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

type Figure = { render: number; marked: number } | string;

/** Renders and marked's own parses in turn, so that neither runs on code the other warmed alone. */
async function measure(text: string): Promise<Figure> {
  const run = page.evaluate(
    ({ text, runs }) => {
      const times = { render: [] as number[], marked: [] as number[] };
      const median = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
      for (let i = 0; i < runs; i++) {
        for (const [name, work] of [['marked', window.markdownApi.parseMarkdown], ['render', window.markdownApi.render]] as const) {
          const start = performance.now();
          try {
            work(text);
          } catch (error) {
            return `throws ${error instanceof Error ? error.name : 'error'}`;
          }
          times[name].push(performance.now() - start);
        }
      }
      return { render: median(times.render), marked: median(times.marked) };
    },
    { text, runs: RUNS },
  );
  let timer: ReturnType<typeof setTimeout> | undefined;
  const capped = new Promise<string>((resolve) => {
    timer = setTimeout(() => resolve(`over ${CAP_MS / 1000} s`), CAP_MS);
  });
  const figure = await Promise.race([run, capped]);
  clearTimeout(timer);
  if (typeof figure === 'string' && figure.startsWith('over')) {
    await page.close().catch(() => {});
    await freshPage();
  }
  return figure;
}

const CELL = 26;

function cell(figure: Figure): string {
  if (typeof figure === 'string') return figure.padStart(CELL);
  const ratio = figure.marked > 0 ? `${(figure.render / figure.marked).toFixed(1)}×` : '-';
  return `${figure.render.toFixed(1)} / ${figure.marked.toFixed(1)} ms ${ratio}`.padStart(CELL);
}

beforeAll(async () => {
  fixture = await serveFixture('markdown');
  browser = await launchBrowser();
  await freshPage();
  // Untimed first calls, so the first cell does not time the compiling of marked and of our code.
  await page.evaluate((text) => {
    for (let i = 0; i < 3; i++) {
      window.markdownApi.parseMarkdown(text);
      window.markdownApi.render(text);
    }
  }, fill(ORDINARY, 100_000));
  for (const [name, make] of SHAPES) {
    const cells = [];
    for (const size of SIZES) cells.push(cell(await measure(make(size))));
    rows.push(`${name.padEnd(14)}${cells.join('')}`);
  }
}, 30 * 60_000);

afterAll(async () => {
  console.log(
    [
      `markdown render + sanitize in Chromium / marked's own parse, median of ${RUNS} each, and their ratio` +
        ' (goal ≤ 2× at each size; no render over 50 ms up to 100 KB)',
      `${'shape'.padEnd(14)}${SIZES.map((s) => `${s / 1000} KB`.padStart(CELL)).join('')}`,
      ...rows,
    ].join('\n'),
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
