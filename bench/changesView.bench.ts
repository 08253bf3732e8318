// Time to rows on screen in the Changes view, on a stubbed shell that answers at once:
// opening the view on a repository with 200 changed files, and selecting a file with 1 % of its
// lines changed, beside the rows and hunks of a 10,000-line file computed alone. The test DOM
// spends about a third of a millisecond per element, so the file selected on screen has
// BENCH_LINES lines (1,000 unless set); a 10,000-line one takes minutes there.
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/changesView.bench.ts
import { h, render } from 'preact';
import { bench, describe } from 'vitest';
import type { FileDiff, GitStatus } from '../web/vcs/git';

const BIG = 'src/big.ts';
const LINES = Number(process.env.BENCH_LINES ?? 1_000);
const BIG_LINES = 10_000;

/** A file of the given length with every hundredth line changed: 1 %. */
function onePercentChanged(lines: number): FileDiff {
  const head = Array.from({ length: lines }, (_, i) => `  const value${i} = compute(${i}, "item ${i}");`);
  const working = head.map((line, i) => (i % 100 === 50 ? line.replace('compute', 'recompute') : line));
  return { path: BIG, head: head.join('\n'), working: working.join('\n') };
}

const bigPair = onePercentChanged(LINES);
const hugePair = onePercentChanged(BIG_LINES);

const files = Array.from({ length: 200 }, (_, i) => ({
  path: i === 1 ? BIG : `src/module${i}/file${i}.ts`,
  status: 'M' as const,
  staged: false,
  added: 1,
  removed: 1,
}));
const status: GitStatus = { branch: 'main', ahead: 0, behind: 0, files };
const smallPair = (path: string): FileDiff => ({ path, head: 'a\nb\nc\n', working: 'a\nB\nc\n' });

// Our shell's bridge globals, before the interface's modules decide where they run.
Object.assign(window, {
  __TOVREN_INTERNALS__: {
    invoke: async (cmd: string, args: { path?: string }) => {
      if (cmd === 'git_status') return status;
      if (cmd === 'git_diff_file') return args.path === BIG ? bigPair : smallPair(args.path!);
      return null;
    },
    registerCallback: () => 0,
    unregisterCallback: () => undefined,
    metadata: { currentWindow: { label: 'main' } },
  },
});

const store = await import('../web/shell/store');
const { default: DiffView } = await import('../web/vcs/Diff');
const { diffLines } = await import('../web/vcs/lineDiff');
const { pairDiff } = await import('../web/vcs/changeRows');
store.repoRoot.value = '/bench/repo';

async function until(condition: () => boolean): Promise<void> {
  for (let round = 0; !condition(); round += 1) {
    if (round > 100_000) throw new Error('the view never showed its rows');
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

const count = (host: HTMLElement, selector: string) => host.querySelectorAll(selector).length;

async function openView(): Promise<HTMLElement> {
  store.gitStatus.value = null;
  store.selectedGitFile.value = null;
  const host = document.body.appendChild(document.createElement('div'));
  render(h(DiffView, null), host);
  await until(() => count(host, '.tv-change-row') === 200 && count(host, '[data-hunk-row]') > 0);
  return host;
}

function close(host: HTMLElement): void {
  render(null, host);
  host.remove();
}

const bigRows = diffLines(bigPair.head, bigPair.working).length;

describe('Changes view, time to rows on screen', () => {
  bench('open on 200 changed files', async () => close(await openView()), { iterations: 10 });

  bench(
    `select a ${LINES.toLocaleString('en')}-line file with 1 % changes`,
    async () => {
      const host = await openView();
      host.querySelectorAll<HTMLElement>('.tv-change-row')[1].click();
      await until(() => count(host, '[data-hunk-row]') === bigRows);
      close(host);
    },
    { iterations: 2, time: 0 },
  );

  bench(`rows and hunks of a ${BIG_LINES.toLocaleString('en')}-line file with 1 % changes, alone`, () => void pairDiff(hugePair), {
    iterations: 5,
  });
});
