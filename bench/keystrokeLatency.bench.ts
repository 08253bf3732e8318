// @vitest-environment node
// Keystroke-to-paint latency on a 10,000-line TypeScript file, in headless Chromium and in the bare
// WebKitGTK floor program (build/bench/tovren-host-floor, or TOVREN_FLOOR; needs a display), on
// three pages: our editor in the real main layout, our editor alone in the window, and bare
// CodeMirror with the same stock extensions and language. The pages take bursts of keys in turn,
// each in its own browser or floor. Within a burst keys come 60 ms apart; after each burst the
// typing pauses long enough for the prediction and jump-hint timers to fire and draw, and for the
// save to run.
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/keystrokeLatency.bench.ts
// The figures that count are printed at the end, measured inside the page from the key's event
// time, with the longest main-thread task of each page while it was typed in (Chromium, from a
// trace). Goals: key to the next frame and key to paint, p50 and p99, ≤ 1.10× the bare page's for
// our layout and for our editor alone, in both engines; in Chromium, the main-thread time per key
// without the save ≤ 1.20× the bare page's for both, and no task over 50 ms.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview, type PreviewServer } from 'vite';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { cpuTime, type CpuTime } from './keystroke/cpuProfile';
import { chromiumSide, webkitSide, type Figures, type Side } from './keystroke/sides';

const KEYS_PER_SIDE = 520;
const BURST = 10;
const TYPING_GAP_MS = 60;
// Longer than the jump-hint debounce, so the suggestion or hint of the burst shows.
const PAUSE_MS = 450;
const TYPED = 'const total = rows.length;\n';
const PAGES = {
  ours: 'keystroke/index.html',
  editor: 'editor/index.html',
  bare: 'bare/index.html',
} as const;
type PageName = keyof typeof PAGES;
const NAMES = Object.keys(PAGES) as PageName[];
// How each page is named in the figures.
const SHOWN: Record<PageName, string> = { ours: 'our layout', editor: 'our editor alone', bare: 'bare' };

const root = fileURLToPath(new URL('./fixtures', import.meta.url));
const floor = process.env.TOVREN_FLOOR ?? fileURLToPath(new URL('../build/bench/tovren-host-floor', import.meta.url));
let outDir: string;
let server: PreviewServer;
const lines: string[] = [];

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function summary(values: number[]) {
  const sorted = [...values].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p99: percentile(sorted, 99), count: sorted.length };
}

const ms = (value: number) => `${value.toFixed(1)} ms`;
const ratio = (ours: number, bare: number) => `${(ours / bare).toFixed(2)}×`;

function latencyLines(engine: string, figures: Record<PageName, Figures>): string[] {
  return (['framed', 'painted'] as const).flatMap((which) => {
    const of = Object.fromEntries(NAMES.map((name) => [name, summary(figures[name][which])])) as Record<PageName, ReturnType<typeof summary>>;
    const against = (name: PageName) =>
      `${SHOWN[name]} / bare: p50 ${ratio(of[name].p50, of.bare.p50)}, p99 ${ratio(of[name].p99, of.bare.p99)}`;
    return [
      `${engine}, key to ${which === 'framed' ? 'the next frame' : 'paint'}, ${of.bare.count} keys each: ` +
        NAMES.map((name) => `${SHOWN[name]} p50 ${ms(of[name].p50)} p99 ${ms(of[name].p99)}`).join('; '),
      `  ratios ${against('ours')}; ${against('editor')} (goal p50 and p99 ≤ 1.10× for both)`,
    ];
  });
}

function costLines(times: Record<PageName, CpuTime>, keys: number): string[] {
  const perKey = (value: number) => ms(value / keys);
  const typing = (page: PageName) => times[page].busyMs - times[page].saveMs;
  const top = (map: Map<string, number>, count: number) => [...map].sort((a, b) => b[1] - a[1]).slice(0, count);
  const out = [
    `Chromium, main-thread time per key: ` +
      NAMES.map((name) => `${SHOWN[name]} ${perKey(times[name].busyMs)}`).join(', ') +
      `; the save after each pause takes ${perKey(times.ours.saveMs)} of our layout's`,
    `  without the save: ${NAMES.map((name) => `${SHOWN[name]} ${perKey(typing(name))}`).join(', ')}`,
    `  without the save, our layout / bare: ${ratio(typing('ours'), typing('bare'))}; ` +
      `our editor alone / bare (our extensions' own cost): ${ratio(typing('editor'), typing('bare'))} (goal ≤ 1.20× for both)`,
    '  largest self time per key in our layout (our editor alone, bare beside):',
  ];
  for (const [module, time] of top(times.ours.byModule, 10)) {
    const beside = (name: PageName) => perKey(times[name].byModule.get(module) ?? 0);
    out.push(`    ${module}: ${perKey(time)} (${beside('editor')}, ${beside('bare')})`);
  }
  out.push('  largest of our own functions, per key, in our layout:');
  for (const [name, time] of top(times.ours.byOurFunction, 8)) out.push(`    ${name}: ${perKey(time)}`);
  return out;
}

function longestTaskLine(longest: Record<PageName, number | null>): string {
  const shown = (value: number | null) => (value === null ? 'not traced' : ms(value));
  return (
    'Chromium, longest main-thread task while typing: ' +
    NAMES.map((name) => `${SHOWN[name]} ${shown(longest[name])}`).join(', ') +
    ' (goal ≤ 50 ms; our layout\'s holds the save)'
  );
}

/** Types the same keys into every page, a burst at a time in turn. */
async function typeInTurn(sides: Record<PageName, Side>): Promise<void> {
  const pressed = Object.fromEntries(NAMES.map((name) => [name, 0])) as Record<PageName, number>;
  for (let burst = 0; burst < (NAMES.length * KEYS_PER_SIDE) / BURST; burst++) {
    const name = NAMES[burst % NAMES.length];
    for (let key = 0; key < BURST; key++) {
      await sides[name].type(TYPED[pressed[name] % TYPED.length]);
      pressed[name] += 1;
      await sleep(key === BURST - 1 ? PAUSE_MS : TYPING_GAP_MS);
    }
  }
}

/** Opens every page, each in its own browser or floor; closes those opened when one fails. */
async function openSides(open: (url: string) => Promise<Side>): Promise<Record<PageName, Side>> {
  const base = server.resolvedUrls?.local[0] ?? '';
  const sides: Partial<Record<PageName, Side>> = {};
  try {
    for (const name of NAMES) sides[name] = await open(new URL(PAGES[name], base).href);
    return sides as Record<PageName, Side>;
  } catch (error) {
    await closeSides(sides);
    throw error;
  }
}

async function closeSides(sides: Partial<Record<PageName, Side>>): Promise<void> {
  await Promise.all(Object.values(sides).map((side) => side.close()));
}

async function each<T>(sides: Record<PageName, Side>, read: (side: Side) => Promise<T>): Promise<Record<PageName, T>> {
  const values = await Promise.all(NAMES.map((name) => read(sides[name])));
  return Object.fromEntries(NAMES.map((name, i) => [name, values[i]])) as Record<PageName, T>;
}

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'tovren-keystroke-'));
  // One file per module and unminified, so the CPU profile can name the module and function of every sample.
  const config = {
    root,
    configFile: false as const,
    logLevel: 'warn' as const,
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      rollupOptions: { input: Object.values(PAGES).map((page) => join(root, page)), output: { preserveModules: true } },
    },
  };
  await build(config);
  server = await preview({ ...config, preview: { host: '127.0.0.1', port: 0 } });
}, 120_000);

afterAll(async () => {
  for (const line of lines) console.log(line);
  await server?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

describe('typing, our editor and bare CodeMirror in turn', () => {
  bench(
    'Chromium',
    async () => {
      const sides = await openSides(chromiumSide);
      try {
        await typeInTurn(sides);
        lines.push(...latencyLines('Chromium', await each(sides, (side) => side.figures())));
        // Before the profiles: handing a profile over is itself a long task of the page.
        const longest = await each(sides, (side) => side.longestTask());
        const profiles = await each(sides, (side) => side.profile());
        if (NAMES.every((name) => profiles[name])) {
          const times = Object.fromEntries(NAMES.map((name) => [name, cpuTime(profiles[name]!)])) as Record<PageName, CpuTime>;
          lines.push(...costLines(times, KEYS_PER_SIDE));
        }
        lines.push(longestTaskLine(longest));
      } finally {
        await closeSides(sides);
      }
    },
    { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 },
  );

  bench(
    'WebKitGTK floor',
    async () => {
      if (!process.env.DISPLAY || !existsSync(floor)) {
        lines.push(`WebKitGTK: not run (${process.env.DISPLAY ? `no floor program at ${floor}` : 'no display'})`);
        return;
      }
      const sides = await openSides((url) => webkitSide(url, floor));
      try {
        await typeInTurn(sides);
        lines.push(...latencyLines('WebKitGTK floor', await each(sides, (side) => side.figures())));
      } finally {
        await closeSides(sides);
      }
    },
    { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 },
  );
});
