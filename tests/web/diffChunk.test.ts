// @vitest-environment node
// The diff belongs to the lazily loaded Changes view: no static import road from the page's entry
// may reach it, or it would ride in the main chunk.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '../../web');
const DIFF_MODULES = ['vcs/lcs.ts', 'vcs/lineDiff.ts', 'vcs/wordDiff.ts', 'vcs/diffColoring.ts'].map((p) => resolve(web, p));

// Imports that stay in the built code: not `import type`, not `import(...)`.
const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\s)(?:[^'";]*?\sfrom\s*)?['"]([^'"]+)['"]/gm;

function resolveImport(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  return ['', '.ts', '.tsx', '/index.ts'].map((ext) => base + ext).find((p) => existsSync(p) && !p.endsWith('/')) ?? null;
}

function staticallyReachable(entry: string): Set<string> {
  const seen = new Set<string>();
  const queue = [entry];
  while (queue.length > 0) {
    const file = queue.pop()!;
    if (seen.has(file) || !/\.tsx?$/.test(file)) continue;
    seen.add(file);
    for (const [, specifier] of readFileSync(file, 'utf8').matchAll(STATIC_IMPORT)) {
      const target = resolveImport(file, specifier);
      if (target) queue.push(target);
    }
  }
  return seen;
}

describe('the diff modules', () => {
  it('are not reached from the entry by static imports', () => {
    const reachable = staticallyReachable(resolve(web, 'main.ts'));
    expect(reachable.has(resolve(web, 'shell/store.ts'))).toBe(true);
    expect(DIFF_MODULES.filter((file) => reachable.has(file))).toEqual([]);
  });
});
