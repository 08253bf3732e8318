// Longest-common-subsequence matching of two sequences.
//
// The matching walks from the start: an element equal to the one facing it is matched at once;
// otherwise the element of `a` is skipped whenever skipping it keeps the longest common length,
// else the element of `b`. The literal way to decide that fills an (n+1)×(m+1) table. Here the
// decision comes from furthest-reaching paths computed from the ends (Myers), in O((n+m)·D)
// time for D differences and memory that grows with √D table rows instead of n·m cells: the
// walk only asks, at each mismatch, whether the suffix pair after skipping `a`'s element is
// still one edit closer to the end, and the suffix edit distance never rises along a diagonal,
// so the furthest point on that diagonal answers it.

/** Cells and snake steps one alignment may spend before it gives up for a coarse matching. */
export const ALIGN_BUDGET = 40_000_000;

/** Levels of the backward search between two kept copies; the walk recomputes one such block at a time. */
const CHECKPOINT_EVERY = 64;

export interface Alignment {
  /** For each element of `a`, the index of its partner in `b`, or −1. */
  partner: Int32Array;
  /** The exact matching was too costly: only the common start and end are matched. */
  coarse: boolean;
}

/** One level of the backward search: the least x reached on every other diagonal from `lo` on. */
interface Level {
  lo: number;
  x: Int32Array;
}

type Same = (i: number, j: number) => boolean;

/**
 * Matches a[i] and b[j] (`same(i, j)`) for i < n, j < m. Answers null when the search would
 * spend more than `budget`.
 */
function walkMatch(n: number, m: number, same: Same, budget: number): Int32Array | null {
  const partner = new Int32Array(n).fill(-1);
  let p = 0;
  while (p < n && p < m && same(p, p)) {
    partner[p] = p;
    p += 1;
  }
  const N = n - p;
  const M = m - p;
  if (N === 0 || M === 0) return partner;
  const eq: Same = (x, y) => same(p + x, p + y);

  // Backward search from (N, M); diagonal k holds the points with x − y = k. Diagonals that
  // cannot reach (0, 0) within the remaining edits of the longest possible script are left out.
  const k0 = N - M;
  const bound = N + M;
  const missing = N + 1;
  let spent = 0;

  const snakeBack = (x: number, k: number): number => {
    let y = x - k;
    while (x > 0 && y > 0 && eq(x - 1, y - 1)) {
      x -= 1;
      y -= 1;
    }
    spent += 1;
    return x;
  };

  const firstLevel = (): Level => ({ lo: k0, x: Int32Array.of(snakeBack(N, k0)) });

  const nextLevel = (prev: Level, d: number): Level => {
    let lo = Math.max(k0 - d, -M, d - bound);
    let hi = Math.min(k0 + d, N, bound - d);
    if (((lo - k0 - d) & 1) !== 0) lo += 1;
    if (((hi - k0 - d) & 1) !== 0) hi -= 1;
    const count = hi >= lo ? ((hi - lo) >> 1) + 1 : 0;
    const x = new Int32Array(count);
    const prevHi = prev.lo + 2 * (prev.x.length - 1);
    for (let c = 0; c < count; c += 1) {
      const k = lo + 2 * c;
      let best = missing;
      // From diagonal k + 1 by skipping a's element before the point.
      if (k + 1 >= prev.lo && k + 1 <= prevHi) {
        const from = prev.x[(k + 1 - prev.lo) >> 1];
        if (from !== missing && from >= 1) best = from - 1;
      }
      // From diagonal k − 1 by skipping b's element before the point.
      if (k - 1 >= prev.lo && k - 1 <= prevHi) {
        const from = prev.x[(k - 1 - prev.lo) >> 1];
        if (from !== missing && from - (k - 1) >= 1 && from < best) best = from;
      }
      x[c] = best === missing ? missing : snakeBack(best, k);
    }
    spent += count;
    return { lo, x };
  };

  const reachesStart = (level: Level): boolean => {
    const hi = level.lo + 2 * (level.x.length - 1);
    return level.lo <= 0 && hi >= 0 && ((0 - level.lo) & 1) === 0 && level.x[(0 - level.lo) >> 1] === 0;
  };

  // Forward over the levels, keeping every CHECKPOINT_EVERY-th and the block after the last one.
  const checkpoints: Level[] = [];
  let block: Level[] = [];
  let level = firstLevel();
  let D = 0;
  for (;;) {
    if (D % CHECKPOINT_EVERY === 0) {
      checkpoints.push(level);
      block = [];
    }
    block.push(level);
    if (reachesStart(level)) break;
    if (spent > budget) return null;
    D += 1;
    level = nextLevel(level, D);
  }

  let blockStart = (checkpoints.length - 1) * CHECKPOINT_EVERY;
  const levelAt = (d: number): Level => {
    if (d < blockStart) {
      const c = Math.floor(d / CHECKPOINT_EVERY);
      blockStart = c * CHECKPOINT_EVERY;
      block = [checkpoints[c]];
      for (let e = blockStart + 1; e < blockStart + CHECKPOINT_EVERY; e += 1) block.push(nextLevel(block[block.length - 1], e));
    }
    return block[d - blockStart];
  };

  let i = 0;
  let j = 0;
  let d = D;
  while (i < N && j < M) {
    if (eq(i, j)) {
      partner[p + i] = p + j;
      i += 1;
      j += 1;
      continue;
    }
    // Skipping a[i] is part of a longest matching exactly when (i + 1, j) is d − 1 edits from the end.
    const below = levelAt(d - 1);
    const k = i + 1 - j;
    const hi = below.lo + 2 * (below.x.length - 1);
    if (k >= below.lo && k <= hi && i + 1 >= below.x[(k - below.lo) >> 1]) i += 1;
    else j += 1;
    d -= 1;
  }
  return partner;
}

/** The coarse matching: the common start and the common end. */
function ends(n: number, m: number, same: Same): Int32Array {
  const partner = new Int32Array(n).fill(-1);
  let p = 0;
  while (p < n && p < m && same(p, p)) {
    partner[p] = p;
    p += 1;
  }
  for (let s = 1; n - s >= p && m - s >= p && same(n - s, m - s); s += 1) partner[n - s] = m - s;
  return partner;
}

function align(n: number, m: number, same: Same, budget: number): Alignment {
  const partner = walkMatch(n, m, same, budget);
  return partner ? { partner, coarse: false } : { partner: ends(n, m, same), coarse: true };
}

/** For each element of a, the index of its partner in b, or −1; partner indices rise along a. */
export function lcsMatch<A, B>(a: readonly A[], b: readonly B[], equal: (x: A, y: B) => boolean): number[] {
  return Array.from(align(a.length, b.length, (i, j) => equal(a[i], b[j]), ALIGN_BUDGET).partner);
}

/**
 * `lcsMatch` of two sequences of interned ids. An element of `a` whose id `b` lacks can never be
 * matched and is always skipped at once, so such elements are left out of the search.
 */
export function alignIds(a: Int32Array, b: Int32Array, idCount: number, budget = ALIGN_BUDGET): Alignment {
  const inB = new Uint8Array(idCount);
  for (const id of b) inB[id] = 1;
  const kept: number[] = [];
  for (let i = 0; i < a.length; i += 1) if (inB[a[i]]) kept.push(i);
  if (kept.length === a.length) return align(a.length, b.length, (i, j) => a[i] === b[j], budget);
  const ka = Int32Array.from(kept, (i) => a[i]);
  const inner = align(ka.length, b.length, (i, j) => ka[i] === b[j], budget);
  const partner = new Int32Array(a.length).fill(-1);
  kept.forEach((i, c) => (partner[i] = inner.partner[c]));
  return { partner, coarse: inner.coarse };
}

/** Gives each distinct value a small integer id, the same id for equal values. */
export class Interner {
  private readonly ids = new Map<string, number>();

  get size(): number {
    return this.ids.size;
  }

  id(value: string): number {
    let id = this.ids.get(value);
    if (id === undefined) {
      id = this.ids.size;
      this.ids.set(value, id);
    }
    return id;
  }

  all(values: readonly string[]): Int32Array {
    return Int32Array.from(values, (value) => this.id(value));
  }
}
