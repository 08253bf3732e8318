// Time to rows on screen in the Changes view, on a stubbed shell that answers at once:
// opening the view on a repository with 200 changed files, and selecting a file with 1 % of its
// lines changed, beside the rows and hunks of a 10,000-line file computed alone. The test DOM
// spends about a third of a millisecond per element, so the file selected on screen has
// BENCH_LINES lines (1,000 unless set); the figure on screen for a 10,000-line file comes from
// Chromium (changesViewBrowser.bench.ts).
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/changesView.bench.ts
import { h, render } from 'preact';
import { bench, describe } from 'vitest';
import { onePercentChanged, stubShell } from './fixtures/changesView/data';

const LINES = Number(process.env.BENCH_LINES ?? 1_000);
const BIG_LINES = 10_000;

const bigPair = onePercentChanged(LINES);
const hugePair = onePercentChanged(BIG_LINES);
stubShell(bigPair);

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
