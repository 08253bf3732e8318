// The diff as its algorithm is written, table and all: the oracle the fast code must agree with
// on small inputs.
import type { DiffRow } from '../../../web/vcs/lineDiff';
import type { DiffSegment } from '../../../web/vcs/wordDiff';

export function lcsMatchTable<A, B>(a: readonly A[], b: readonly B[], equal: (x: A, y: B) => boolean): number[] {
  const n = a.length;
  const m = b.length;
  const T = Array.from({ length: n + 1 }, () => new Array<number>(m + 1).fill(0));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      T[i][j] = equal(a[i], b[j]) ? T[i + 1][j + 1] + 1 : Math.max(T[i + 1][j], T[i][j + 1]);
    }
  }
  const match = new Array<number>(n).fill(-1);
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (equal(a[i], b[j])) {
      match[i] = j;
      i++;
      j++;
    } else if (T[i + 1][j] >= T[i][j + 1]) i++;
    else j++;
  }
  return match;
}

export function similarityOf(a: string, b: string): number {
  const A = a.match(/[A-Za-z0-9_$]+/g) ?? [];
  const B = b.match(/[A-Za-z0-9_$]+/g) ?? [];
  if (A.length === 0 && B.length === 0) return 1;
  if (A.length === 0 || B.length === 0) return 0;
  const count = new Map<string, number>();
  for (const t of A) count.set(t, (count.get(t) ?? 0) + 1);
  let common = 0;
  for (const t of B) {
    const c = count.get(t) ?? 0;
    if (c > 0) {
      common++;
      count.set(t, c - 1);
    }
  }
  return (2 * common) / (A.length + B.length);
}

export function diffLinesTable(oldText: string | readonly string[], newText: string | readonly string[]): DiffRow[] {
  const olds = typeof oldText === 'string' ? oldText.split('\n') : oldText;
  const news = typeof newText === 'string' ? newText.split('\n') : newText;
  const match = lcsMatchTable(olds, news, (x, y) => x === y);
  const rows: DiffRow[] = [];
  let oldNo = 1;
  let newNo = 1;
  const pairBlock = (run: string[], block: string[]) => {
    const pairedWith = new Array<number>(run.length).fill(-1);
    const used = new Set<number>();
    let start = 0;
    for (let k = 0; k < run.length; k++) {
      let best = -1;
      let bestScore = 0;
      for (let c = start; c < block.length; c++) {
        if (used.has(c)) continue;
        const s = similarityOf(run[k], block[c]);
        if (s > bestScore) {
          bestScore = s;
          best = c;
        }
      }
      if (best >= 0 && bestScore >= 0.4) {
        pairedWith[k] = best;
        used.add(best);
        start = best + 1;
      }
    }
    let x = 0;
    let y = 0;
    while (x < run.length || y < block.length) {
      if (x >= run.length) {
        rows.push({ kind: 'added', oldNo: null, newNo: newNo++, oldText: '', newText: block[y++] });
      } else if (pairedWith[x] < 0) {
        rows.push({ kind: 'removed', oldNo: oldNo++, newNo: null, oldText: run[x++], newText: '' });
      } else if (pairedWith[x] > y) {
        rows.push({ kind: 'added', oldNo: null, newNo: newNo++, oldText: '', newText: block[y++] });
      } else {
        rows.push({ kind: 'changed', oldNo: oldNo++, newNo: newNo++, oldText: run[x++], newText: block[y++] });
      }
    }
  };
  let i = 0;
  let j = 0;
  while (i < olds.length) {
    if (match[i] < 0) {
      const run: string[] = [];
      while (i < olds.length && match[i] < 0) run.push(olds[i++]);
      const e = i < olds.length ? match[i] : news.length;
      pairBlock(run, news.slice(j, e));
      j = e;
    } else {
      const p = match[i];
      while (j < p) rows.push({ kind: 'added', oldNo: null, newNo: newNo++, oldText: '', newText: news[j++] });
      rows.push({ kind: 'equal', oldNo: oldNo++, newNo: newNo++, oldText: olds[i], newText: news[p] });
      i++;
      j = p + 1;
    }
  }
  while (j < news.length) rows.push({ kind: 'added', oldNo: null, newNo: newNo++, oldText: '', newText: news[j++] });
  return rows;
}

export function diffTokensTable(oldLine: string, newLine: string): { old: DiffSegment[]; new: DiffSegment[] } {
  const pattern = /[A-Za-z0-9_$]+|\s+|[^\sA-Za-z0-9_$]/g;
  const a = oldLine.match(pattern) ?? [];
  const b = newLine.match(pattern) ?? [];
  const match = lcsMatchTable(a, b, (x, y) => x === y);
  const push = (list: DiffSegment[], kind: DiffSegment['kind'], text: string) => {
    const last = list[list.length - 1];
    if (last && last.kind === kind) last.text += text;
    else list.push({ kind, text });
  };
  const oldList: DiffSegment[] = [];
  const newList: DiffSegment[] = [];
  let next = 0;
  for (let i = 0; i < a.length; i++) {
    const k = match[i];
    if (k < 0) {
      push(oldList, 'removed', a[i]);
      continue;
    }
    for (; next < k; next++) push(newList, 'added', b[next]);
    push(oldList, 'equal', a[i]);
    push(newList, 'equal', b[k]);
    next = k + 1;
  }
  for (; next < b.length; next++) push(newList, 'added', b[next]);
  return { old: oldList, new: newList };
}
