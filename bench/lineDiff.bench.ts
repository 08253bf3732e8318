// @vitest-environment node
// The line diff against jsdiff's diffLines and diff-match-patch in line mode, on code-like files of
// 1,000, 5,000 and 20,000 lines with 1 %, 10 % and 50 % of their lines edited, fully rewritten,
// and with every line ending flipped to CRLF. Each diff runs alone in a fresh process with its
// own time limit, so the table shows time side by side and each process's peak memory ("none" is
// the process reading the inputs without diffing). Run with:
// npx vitest bench --run --config bench/vitest.config.ts bench/lineDiff.bench.ts
// Goals: at least 3× faster than diffLines at 5,000 lines with 1 % edited; bounded memory at
// 20,000 × 20,000.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { diffLines as jsdiffLines } from 'diff';
import DiffMatchPatch from 'diff-match-patch';
import { build } from 'vite';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { compareLines } from '../web/vcs/lineDiff';
import { diffCases } from './diff/inputs';

const LIMIT_MS = 10_000;
const IMPLEMENTATIONS = ['none', 'tovren', 'jsdiff', 'diff-match-patch'] as const;

let outDir: string;

function runAlone(implementation: string, caseFile: string): string {
  const child = spawnSync(process.execPath, [join(outDir, 'worker.mjs'), implementation, caseFile, String(LIMIT_MS)], {
    encoding: 'utf8',
    timeout: LIMIT_MS * 3,
    maxBuffer: 1 << 20,
  });
  if (child.error || child.status !== 0) return 'gave up';
  const { ms, peakMiB, note } = JSON.parse(child.stdout) as { ms: number; peakMiB: number; note: string };
  const time = implementation === 'none' ? '' : `${ms.toFixed(1)} ms `;
  return `${time}${peakMiB.toFixed(0)} MiB${note ? ` (${note})` : ''}`;
}

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'tovren-diff-bench-'));
  await build({
    configFile: false,
    logLevel: 'warn',
    ssr: { noExternal: true },
    build: {
      ssr: fileURLToPath(new URL('./diff/worker.ts', import.meta.url)),
      outDir,
      emptyOutDir: true,
      rollupOptions: { output: { entryFileNames: 'worker.mjs' } },
    },
  });
  const table: string[][] = [['case', ...IMPLEMENTATIONS]];
  for (const diffCase of diffCases([1000, 5000, 20000])) {
    const caseFile = join(outDir, 'case.json');
    writeFileSync(caseFile, JSON.stringify(diffCase));
    table.push([diffCase.name, ...IMPLEMENTATIONS.map((implementation) => runAlone(implementation, caseFile))]);
  }
  const widths = table[0].map((_, c) => Math.max(...table.map((row) => row[c].length)));
  console.log(`\nline diff, one run per fresh process (time, peak memory), limit ${LIMIT_MS} ms each:`);
  for (const row of table) console.log(row.map((cell, c) => cell.padEnd(widths[c])).join('  '));
}, 3_600_000);

afterAll(() => {
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

const [goal] = diffCases([5000]);

// Long enough runs that a busy machine's pauses do not decide the ratio.
const RUN = { time: 3000, warmupTime: 500 };

describe(`line diff in one process: ${goal.name}`, () => {
  bench('tovren compareLines', () => {
    compareLines(goal.oldText, goal.newText);
  }, RUN);
  bench('jsdiff diffLines', () => {
    jsdiffLines(goal.oldText, goal.newText);
  }, RUN);
  bench('diff-match-patch, line mode', () => {
    const dmp = new DiffMatchPatch();
    const { chars1, chars2, lineArray } = dmp.diff_linesToChars_(goal.oldText, goal.newText);
    dmp.diff_charsToLines_(dmp.diff_main(chars1, chars2, false), lineArray);
  }, RUN);
});
