// @vitest-environment node
// What the first paint of the editor needs: the files the hosted build loads in Chromium over
// loopback HTTP until the page's first-editor-paint mark, with their bytes as served and as
// Brotli stores them (quality 11, as the host embeds them), and which of them were loaded lazily.
// The page runs with the desktop shell's two globals and an invoke that rejects, as in the host's
// floor program, so it takes the host's road straight to the main layout.
// Goal: the first paint loads no language, view or module the first screen does not show.
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/firstPaint.bench.ts
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';
import { chromium } from 'playwright-core';
import { build, preview, type Plugin } from 'vite';
import { afterAll, bench, describe } from 'vitest';
import { FIRST_EDITOR_PAINT_MARK } from '../web/editor/firstPaintMark';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../tests/e2e/web/browser';

/** One built chunk: its static imports, the stylesheets it pulls in and the modules it holds. */
interface BuiltChunk {
  isEntry: boolean;
  imports: string[];
  css: string[];
  modules: string[];
}

/** Keeps, per built file, what the bundle says of it. */
function chunkRecorder(chunks: Map<string, BuiltChunk>): Plugin {
  return {
    name: 'tovren-bench-chunk-recorder',
    generateBundle(_, bundle) {
      for (const output of Object.values(bundle)) {
        if (output.type !== 'chunk') continue;
        chunks.set(output.fileName, {
          isEntry: output.isEntry,
          imports: output.imports,
          css: [...(output.viteMetadata?.importedCss ?? [])],
          modules: output.moduleIds,
        });
      }
    },
  };
}

const repository = fileURLToPath(new URL('..', import.meta.url));
const configFile = join(repository, 'vite.config.ts');
const lines: string[] = [];

// The floor program's start script: both shell globals, and every command refused.
const shellGlobals = join(repository, 'bench/native/floor_shell_globals.js');

const kb = (bytes: number) => `${(bytes / 1024).toFixed(1)} KB`;

function brotliSize(file: string): number {
  return brotliCompressSync(readFileSync(file), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}

/** The files the entry needs before anything is imported lazily. */
function staticFiles(chunks: Map<string, BuiltChunk>): Set<string> {
  const files = new Set<string>(['index.html']);
  const visit = (file: string) => {
    const chunk = chunks.get(file);
    if (!chunk || files.has(file)) return;
    files.add(file);
    for (const css of chunk.css) files.add(css);
    for (const imported of chunk.imports) visit(imported);
  };
  for (const [file, chunk] of chunks) if (chunk.isEntry) visit(file);
  return files;
}

/** The packages and our own modules a built file holds, by name. */
function contentsOf(chunks: Map<string, BuiltChunk>, file: string): string[] {
  const names = (chunks.get(file)?.modules ?? []).map((id) => {
    const inPackage = /node_modules\/((@[^/]+\/)?[^/]+)/.exec(id);
    if (inPackage) return inPackage[1];
    return id.startsWith(repository) ? id.slice(repository.length) : id.replace(/^\0/, '');
  });
  return [...new Set(names)];
}

const isLanguage = (name: string) => /^@codemirror\/(lang-|legacy-modes)/.test(name);
const isOurModule = (name: string) => name.startsWith('web/');

async function measure(): Promise<void> {
  const outDir = mkdtempSync(join(tmpdir(), 'tovren-first-paint-'));
  const chunks = new Map<string, BuiltChunk>();
  const config = { configFile, logLevel: 'warn' as const, build: { outDir, emptyOutDir: true } };
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS });
  try {
    await build({ ...config, plugins: [chunkRecorder(chunks)] });
    const server = await preview({ ...config, preview: { host: '127.0.0.1', port: 0 } });
    try {
      const page = await browser.newPage({ viewport: { width: 1140, height: 720 } });
      await page.addInitScript({ path: shellGlobals });
      await page.goto(server.resolvedUrls?.local[0] ?? '');
      await page.waitForFunction((mark) => performance.getEntriesByName(mark).length > 0, FIRST_EDITOR_PAINT_MARK);
      const { loaded, shownTab } = await page.evaluate((mark) => {
        const paintedAt = performance.getEntriesByName(mark)[0].startTime;
        const entries = performance.getEntriesByType('resource') as PerformanceResourceTiming[];
        return {
          loaded: entries
            .filter((entry) => entry.startTime < paintedAt && new URL(entry.name).origin === location.origin)
            .map((entry) => ({ path: new URL(entry.name).pathname.slice(1), bytes: entry.decodedBodySize })),
          shownTab: document.querySelector('[role="tab"][aria-selected="true"]')?.textContent ?? '(none)',
        };
      }, FIRST_EDITOR_PAINT_MARK);
      const files = [{ path: 'index.html', bytes: readFileSync(join(outDir, 'index.html')).length }, ...loaded];
      const needed = staticFiles(chunks);
      const served = files.reduce((sum, file) => sum + file.bytes, 0);
      const stored = files.reduce((sum, file) => sum + brotliSize(join(outDir, file.path)), 0);
      lines.push(
        `first paint (shown file: ${shownTab}): ${files.length} files, ${kb(served)} as served, ${kb(stored)} Brotli-compressed`,
      );
      const entry = files.filter((file) => needed.has(file.path));
      lines.push(`  entry: ${entry.map((file) => `${file.path} (${kb(file.bytes)})`).join(', ')}`);
      const entryHolds = entry.flatMap((file) => contentsOf(chunks, file.path));
      lines.push(`  packages in the entry: ${entryHolds.filter((name) => !isOurModule(name)).join(', ')}`);
      const views = entryHolds.filter((name) => isOurModule(name) && name.endsWith('.tsx'));
      lines.push(`  our components in the entry (${views.length}): ${views.map((name) => name.slice(name.lastIndexOf('/') + 1, -4)).join(', ')}`);
      const lazy = files.filter((file) => !needed.has(file.path)).map((file) => ({ ...file, holds: contentsOf(chunks, file.path) }));
      for (const file of lazy) lines.push(`  loaded lazily: ${file.path} (${kb(file.bytes)}): ${file.holds.join(', ') || 'a stylesheet'}`);
      const held = lazy.flatMap((file) => file.holds);
      lines.push(`  languages loaded: ${held.filter(isLanguage).join(', ') || 'none'} (one, the shown file's, is the goal)`);
      lines.push(`  our own modules loaded lazily before the paint: ${held.filter(isOurModule).join(', ') || 'none'}`);
      const unused = [...needed].filter((file) => !files.some((loadedFile) => loadedFile.path === file));
      for (const file of unused) lines.push(`  in the entry's imports but not loaded: ${file}`);
    } finally {
      await server.close();
    }
  } finally {
    await browser.close();
    rmSync(outDir, { recursive: true, force: true });
  }
}

afterAll(() => {
  for (const line of lines) console.log(line);
});

describe('first paint', () => {
  bench('the hosted build in Chromium, to the first editor paint', measure, {
    iterations: 1,
    warmupIterations: 0,
    time: 0,
    warmupTime: 0,
  });
});
