// The Changes view, loaded on first use: the changed files of git or of the local history, the
// chosen file's diff with its hunk navigator, and in git mode the commit box.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { buffers, diffLayout, dirtyPaths, narrow, openedFolder } from '../shell/store';
import { centreRow } from './centreRow';
import { ChangesSidebar } from './ChangesSidebar';
import { gitRows, localPair, localRows, NO_DIFF, pairDiff, rowCounts, totals, wrapIndex, type ChangeRow, type DiffSource, type PairDiff } from './changeRows';
import { DiffFooter } from './DiffFooter';
import { DiffHeader } from './DiffHeader';
import { DiffLabels } from './DiffLabels';
import { DiffLines } from './DiffLines';
import { gitCapabilities, gitDiffFile, gitStatus, refreshGitStatus, repoRoot, selectedGitFile } from './git';
import './changes.css';

/** A counter per kind of asynchronous work: an answer lands only while its ticket is the newest. */
function useTickets() {
  const newest = useRef(0);
  useEffect(
    () => () => {
      newest.current = -1;
    },
    [],
  );
  return {
    take: () => (newest.current < 0 ? -1 : ++newest.current),
    current: (ticket: number) => ticket >= 0 && ticket === newest.current,
  };
}

function summedLength(texts: ReadonlyMap<string, string>): number {
  let length = 0;
  for (const text of texts.values()) length += text.length;
  return length;
}

export default function DiffView() {
  const status = gitStatus.value;
  const mode: DiffSource = gitCapabilities().git && status !== null ? 'git' : 'cloud';
  const texts = buffers.value;
  const dirty = dirtyPaths.value;
  const isNarrow = narrow.value;
  const layout = isNarrow ? 'inline' : diffLayout.value;

  const [local, setLocal] = useState<ChangeRow[]>([]);
  // The rows and hunks are computed with the pair, once, never per render.
  const [compared, setCompared] = useState<PairDiff>(NO_DIFF);
  // The path whose pair is shown: until the chosen file's pair is in, the rows area is busy.
  const [shownPath, setShownPath] = useState<string | null>(null);
  const [hunk, setHunk] = useState(0);
  const rowsArea = useRef<HTMLDivElement>(null);
  const following = useRef<() => void>();
  const rowBuild = useTickets();
  const pairLoad = useTickets();

  useEffect(() => void refreshGitStatus(), []);

  useEffect(() => {
    if (mode !== 'cloud') return;
    const ticket = rowBuild.take();
    void Promise.resolve().then(() => {
      if (!rowBuild.current(ticket)) return;
      const built = localRows(dirtyPaths.value, buffers.value, openedFolder.value);
      if (rowBuild.current(ticket)) setLocal(built);
    });
  }, [mode, texts.size, dirty.size]);

  const rows = mode === 'git' && status ? gitRows(status) : local;
  const wanted = selectedGitFile.value;
  const selectedRow = rows.find((row) => row.path === wanted) ?? rows[0] ?? null;
  const selected = selectedRow?.path ?? null;

  useEffect(() => {
    const ticket = pairLoad.take();
    const show = (diff: PairDiff) => {
      setCompared(diff);
      setShownPath(selected);
    };
    if (selected === null || (mode === 'git' && !repoRoot.value)) {
      show(NO_DIFF);
      return;
    }
    if (mode === 'cloud') {
      show(pairDiff(localPair(selected, buffers.value)));
      return;
    }
    void gitDiffFile(repoRoot.value!, selected).then((pair) => {
      if (pairLoad.current(ticket)) show(pairDiff(pair));
    });
  }, [mode, selected, mode === 'git' ? status : summedLength(texts)]);

  // Layout effects: they run as the new rows are put in, before a press on the arrows can start a
  // following of those rows, which a later effect would otherwise end or set back.
  useLayoutEffect(() => setHunk(0), [selected, mode]);
  // Other rows end the following of a hunk, and so does leaving the view.
  useLayoutEffect(() => () => following.current?.(), [compared]);
  // A refresh may leave fewer hunks: the position stays on the last one, and nothing scrolls.
  useLayoutEffect(() => setHunk((index) => Math.max(0, Math.min(index, compared.hunks.length - 1))), [compared]);

  const counts = useMemo(() => rowCounts(compared.rows), [compared]);
  const header = mode === 'git' && selectedRow ? selectedRow : counts;
  const lines = useMemo(() => <DiffLines rows={compared.rows} layout={layout} />, [compared, layout]);

  function move(step: number) {
    const count = compared.hunks.length;
    if (count === 0) return;
    const next = wrapIndex(hunk + step, count);
    setHunk(next);
    following.current?.();
    following.current = rowsArea.current ? centreRow(rowsArea.current, compared.hunks[next]) : undefined;
  }

  return (
    <section class={`tv-changes${isNarrow ? ' tv-changes-narrow' : ''}`}>
      <div class="tv-changes-body">
        <ChangesSidebar mode={mode} status={status} rows={rows} selected={selected} onSelect={(path) => (selectedGitFile.value = path)} />
        <div class="tv-diff-column">
          <DiffHeader
            label={selectedRow?.label ?? null}
            layout={isNarrow ? null : layout}
            onLayout={(value) => (diffLayout.value = value)}
            added={header.added}
            removed={header.removed}
            hunk={hunk}
            hunks={compared.hunks.length}
            onMove={move}
          />
          <DiffLabels mode={mode} layout={layout} />
          {compared.coarse && <div class="tv-diff-coarse">Large file: only the unchanged start and end are matched</div>}
          <div class="tv-diff-rows mono" ref={rowsArea} aria-busy={selected !== shownPath}>
            {selected === null ? (
              <div class="tv-diff-empty">
                {mode === 'git'
                  ? 'No changes to compare — the working tree is clean.'
                  : 'Nothing to compare yet — edit or save a file to build local history.'}
              </div>
            ) : compared.unreadable ? (
              <div class="tv-diff-empty tv-diff-unreadable">This file's change cannot be shown — its text on disk could not be read.</div>
            ) : (
              lines
            )}
          </div>
        </div>
      </div>
      <DiffFooter
        mode={mode}
        branch={mode === 'git' && status ? status.branch : 'main'}
        ahead={mode === 'git' && status ? status.ahead : 0}
        behind={mode === 'git' && status ? status.behind : 0}
        files={rows.length}
        {...totals(rows)}
      />
    </section>
  );
}
