// The Changes view's data: the rows of its file list in both modes, the local pair of a file, and
// the diff rows of a pair with their hunk starts, computed once per pair.
import type { FolderListing } from '../shell/files';
import type { FileDiff, GitStatus } from './git';
import { compareLines, diffCounts, hunkStarts, type DiffRow } from './lineDiff';
import { listVersions } from './localStore';

export type DiffSource = 'git' | 'cloud';

export interface ChangeRow {
  path: string;
  label: string;
  status: string;
  staged: boolean;
  added: number;
  removed: number;
}

export const STATUS_COLORS: Readonly<Record<string, string>> = {
  A: 'var(--add)',
  D: 'var(--del)',
  M: '#d9a13b',
  R: '#6aa8ff',
  '?': 'var(--dim)',
};

/** The part of a path after its last "/" or "\", the whole path when it has neither. */
export function labelOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

export function gitRows(status: GitStatus): ChangeRow[] {
  return status.files.map((file) => ({ ...file, label: labelOf(file.path) }));
}

/** The buffer against its newest snapshot that differs from it; no differing snapshot, no change. */
export function localPair(path: string, buffers: ReadonlyMap<string, string>): FileDiff {
  const snapshots = listVersions(path);
  const working = buffers.get(path) ?? snapshots[0]?.content ?? '';
  const head = snapshots.find((snapshot) => snapshot.content !== working)?.content ?? working;
  return { path, head, working, unreadable: false };
}

/** The local-history rows: unsaved or snapshotted paths, newest snapshot first, unchanged ones left out. */
export function localRows(
  dirtyPaths: ReadonlySet<string>,
  buffers: ReadonlyMap<string, string>,
  folder: FolderListing | null,
): ChangeRow[] {
  const candidates = new Set([...dirtyPaths, ...buffers.keys(), ...(folder?.entries.map((entry) => entry.path) ?? [])]);
  const kept: { path: string; time: number }[] = [];
  for (const path of candidates) {
    const newest = listVersions(path)[0];
    if (dirtyPaths.has(path) || newest) kept.push({ path, time: newest?.ts ?? 0 });
  }
  // Array sort is stable: equal times keep the candidates' order.
  kept.sort((a, b) => b.time - a.time);
  const rows: ChangeRow[] = [];
  for (const { path } of kept) {
    const pair = localPair(path, buffers);
    const { added, removed } = diffCounts(pair.head, pair.working);
    if (added > 0 || removed > 0) rows.push({ path, label: labelOf(path), status: 'M', staged: false, added, removed });
  }
  return rows;
}

export interface PairDiff {
  rows: DiffRow[];
  hunks: number[];
  /** The texts were beyond what the line diff matches in full: only the common start and end are matched. */
  coarse: boolean;
  /** The working file could not be read: there is nothing to compare, and no row may pass for its change. */
  unreadable: boolean;
}

export const NO_DIFF: PairDiff = { rows: [], hunks: [], coarse: false, unreadable: false };

export function pairDiff(pair: FileDiff | null): PairDiff {
  if (!pair) return NO_DIFF;
  if (pair.unreadable) return { ...NO_DIFF, unreadable: true };
  const { rows, coarse } = compareLines(pair.head, pair.working);
  return { rows, hunks: hunkStarts(rows), coarse, unreadable: false };
}

/** Counts of the rows shown: a changed row counts on both sides. */
export function rowCounts(rows: readonly DiffRow[]): { added: number; removed: number } {
  let added = 0;
  let removed = 0;
  for (const row of rows) {
    if (row.kind === 'added' || row.kind === 'changed') added += 1;
    if (row.kind === 'removed' || row.kind === 'changed') removed += 1;
  }
  return { added, removed };
}

export function totals(rows: readonly ChangeRow[]): { added: number; removed: number } {
  return rows.reduce((sum, row) => ({ added: sum.added + row.added, removed: sum.removed + row.removed }), { added: 0, removed: 0 });
}

/** The hunk index k wrapped into 0..n−1. */
export function wrapIndex(k: number, n: number): number {
  return ((k % n) + n) % n;
}
