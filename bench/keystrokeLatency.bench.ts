// @vitest-environment node
// Keystroke-to-paint latency of the editor in Chromium, on a 10,000-line TypeScript file in the
// real main layout, while the prediction and jump-hint timers run: most keys come 60 ms apart,
// and after every tenth the typing pauses long enough for both timers to fire and draw.
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/keystrokeLatency.bench.ts
// The figures that count are the p50 and p99 printed at the end, measured inside the page from the
// key's event time; target p99 under 16 ms. The bench row itself also counts the driver's round
// trip and the pauses.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { build, preview, type PreviewServer } from 'vite';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../tests/e2e/web/browser';

const KEYSTROKES = 200;
const TYPING_GAP_MS = 60;
// Longer than the jump-hint debounce, so the suggestion or hint of the burst shows.
const PAUSE_MS = 450;
const TYPED = 'const total = rows.length;\n';

const root = fileURLToPath(new URL('./fixtures/keystroke', import.meta.url));
let outDir: string;
let server: PreviewServer;
let browser: Browser;
let page: Page;
let pressed = 0;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'tovren-keystroke-'));
  const config = { root, configFile: false as const, logLevel: 'warn' as const, build: { outDir, emptyOutDir: true } };
  await build(config);
  server = await preview({ ...config, preview: { host: '127.0.0.1', port: 0 } });
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS });
  page = await browser.newPage({ viewport: { width: 1140, height: 720 } });
  await page.goto(server.resolvedUrls?.local[0] ?? '');
  await page.waitForSelector('.cm-content');
  await page.evaluate(() => window.keystrokeProbe.caretAtLineEnd(window.keystrokeProbe.lines / 2));
}, 120_000);

afterAll(async () => {
  if (page) {
    const { framed, painted } = await page.evaluate(() => window.keystrokeProbe);
    for (const [name, figures] of [['to the next frame', framed], ['to paint', painted]] as const) {
      const sorted = [...figures].sort((a, b) => a - b);
      console.log(
        `keystroke ${name}, ${sorted.length} keys on a 10,000-line file: p50 ${percentile(sorted, 50).toFixed(1)} ms, ` +
          `p99 ${percentile(sorted, 99).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`,
      );
    }
  }
  await browser?.close();
  await server?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

describe('editor in Chromium', () => {
  bench(
    'one keystroke, typed and painted',
    async () => {
      const ch = TYPED[pressed % TYPED.length];
      pressed += 1;
      await (ch === '\n' ? page.keyboard.press('Enter') : page.keyboard.type(ch));
      await page.waitForFunction((count) => window.keystrokeProbe.painted.length >= count, pressed);
      await sleep(pressed % 10 === 0 ? PAUSE_MS : TYPING_GAP_MS);
    },
    { iterations: KEYSTROKES, warmupIterations: 0, time: 0, warmupTime: 0 },
  );
});
