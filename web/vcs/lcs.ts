// Longest-common-subsequence matching of two sequences.
//
// The matching walks from the start: an element equal to the one facing it is matched at once;
// otherwise the element of `a` is skipped whenever skipping it keeps the longest common length,
// else the element of `b`. The literal way to decide that fills an (n+1)×(m+1) table. Here the
// decision comes from furthest-reaching paths searched backwards from the ends (Myers), in
// O((n+m)·D) time for D differences, keeping one search level in CHECKPOINT_EVERY instead of
// n·m cells: the walk only asks, at each mismatch, whether the suffix pair after skipping a's
// element is still one edit closer to the end, and the suffix edit distance never rises along a
// diagonal, so the furthest point that the search reached on that diagonal answers it.

/** Cells and snake steps one alignment may spend before it gives up for a coarse matching. */
export const ALIGN_BUDGET = 40_000_000;

/** Levels of the backward search between two kept copies; the walk recomputes one such block at a time. */
const CHECKPOINT_EVERY = 64;

/** Up to this many cells in all, every level is kept and nothing is recomputed. */
const KEEP_ALL_CELLS = 1 << 20;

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
  /** Where each diagonal's snake began: the pairs from x up to here are known to be equal. */
  snakeFrom: Int32Array;
}

type Same = (i: number, j: number) => boolean;

/** The backward search's levels: level d holds the furthest points d edits from the end. */
interface Search {
  /** The least number of edits between the two sequences. */
  edits: number;
  levelAt(d: number): Level;
}

/**
 * Searches backwards from (n, m) until (0, 0) is reached, comparing a[x] and b[y] by
 * `same(x, y)`. Answers null when it would spend more than `budget`. `editBound` is at least the
 * least number of edits, and narrows the search.
 */
function searchBack(n: number, m: number, same: Same, budget: number, editBound: number): Search | null {
  // Diagonal k holds the points with x − y = k. Diagonals that cannot reach (0, 0) within the
  // edits that editBound leaves are left out.
  const k0 = n - m;
  const bound = Math.min(n + m, editBound);
  const missing = n + 1;
  let spent = 0;

  const snakeBack = (x: number, k: number): number => {
    const from = x;
    let y = x - k;
    while (x > 0 && y > 0 && same(x - 1, y - 1)) {
      x -= 1;
      y -= 1;
    }
    spent += 1 + from - x;
    return x;
  };

  const nextLevel = (prev: Level, d: number): Level => {
    let lo = Math.max(k0 - d, -m, d - bound);
    let hi = Math.min(k0 + d, n, bound - d);
    if (((lo - k0 - d) & 1) !== 0) lo += 1;
    if (((hi - k0 - d) & 1) !== 0) hi -= 1;
    const count = hi >= lo ? ((hi - lo) >> 1) + 1 : 0;
    const x = new Int32Array(count);
    const snakeFrom = new Int32Array(count);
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
      snakeFrom[c] = best;
    }
    spent += count;
    return { lo, x, snakeFrom };
  };

  const reachesStart = (level: Level): boolean => {
    const hi = level.lo + 2 * (level.x.length - 1);
    return level.lo <= 0 && hi >= 0 && ((0 - level.lo) & 1) === 0 && level.x[(0 - level.lo) >> 1] === 0;
  };

  // Forward over the levels, keeping every CHECKPOINT_EVERY-th and the block after the last one,
  // and all of them while they are few.
  const checkpoints: Level[] = [];
  let block: Level[] = [];
  let every: Level[] | null = [];
  let cells = 0;
  let level: Level = { lo: k0, x: Int32Array.of(snakeBack(n, k0)), snakeFrom: Int32Array.of(n) };
  let edits = 0;
  for (;;) {
    if (edits % CHECKPOINT_EVERY === 0) {
      checkpoints.push(level);
      block = [];
    }
    block.push(level);
    cells += level.x.length;
    if (every && cells <= KEEP_ALL_CELLS) every.push(level);
    else every = null;
    if (reachesStart(level)) break;
    if (spent > budget) return null;
    edits += 1;
    level = nextLevel(level, edits);
  }

  let blockStart = (checkpoints.length - 1) * CHECKPOINT_EVERY;
  const levelAt = (d: number): Level => {
    if (every) return every[d];
    if (d < blockStart) {
      const c = Math.floor(d / CHECKPOINT_EVERY);
      blockStart = c * CHECKPOINT_EVERY;
      block = [checkpoints[c]];
      for (let e = blockStart + 1; e < blockStart + CHECKPOINT_EVERY; e += 1) block.push(nextLevel(block[block.length - 1], e));
    }
    return block[d - blockStart];
  };
  return { edits, levelAt };
}

/**
 * Whether skipping a's element at (x, y), a point d edits from the end, keeps a longest
 * matching: exactly when (x + 1, y) is d − 1 edits from the end.
 */
function skipsA(search: Search, d: number, x: number, y: number): boolean {
  if (d === 0) return false;
  const below = search.levelAt(d - 1);
  const k = x + 1 - y;
  const hi = below.lo + 2 * (below.x.length - 1);
  return k >= below.lo && k <= hi && x + 1 >= below.x[(k - below.lo) >> 1];
}

/** Matches a[i] and b[j] (`same(i, j)`) for i < n, j < m; null when the search would spend more than `budget`. */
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
  const search = searchBack(N, M, (x, y) => same(p + x, p + y), budget, N + M);
  if (!search) return null;
  let i = 0;
  let j = 0;
  let d = search.edits;
  while (i < N && j < M) {
    // The search already compared the run ahead on this diagonal.
    const here = search.levelAt(d);
    for (const known = here.snakeFrom[(i - j - here.lo) >> 1]; i < known; i += 1, j += 1) partner[p + i] = p + j;
    if (i === N || j === M) break;
    if (same(p + i, p + j)) {
      partner[p + i] = p + j;
      i += 1;
      j += 1;
      continue;
    }
    if (skipsA(search, d, i, j)) i += 1;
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
 * Work a first matching of two lists of texts may spend comparing the texts themselves: enough
 * for files with few differences, which then need no interning at all.
 */
const quickBudget = (n: number, m: number) => 4 * (n + m) + 50_000;

/**
 * `lcsMatch` of two lists of texts with exact equality. Few differences are found by comparing
 * the texts directly; more go through `alignInterned`.
 */
export function alignTexts(a: readonly string[], b: readonly string[], budget = ALIGN_BUDGET): Alignment {
  const quick = walkMatch(a.length, b.length, (i, j) => a[i] === b[j], Math.min(budget, quickBudget(a.length, b.length)));
  return quick ? { partner: quick, coarse: false } : alignInterned(a, b, budget);
}

/**
 * `lcsMatch` of two lists of texts, compared as interned ids. Elements that the other list lacks
 * can never be matched, so the search runs over the rest alone (a rewrite or a changed line
 * ending leaves few). The walk still steps over them as the matching rule says: a's at once,
 * b's only when skipping a's element in front would lose a longest matching.
 */
export function alignInterned(a: readonly string[], b: readonly string[], budget = ALIGN_BUDGET): Alignment {
  const interner = new Interner();
  const ia = interner.all(a);
  const ib = interner.all(b);
  const inA = new Uint8Array(interner.size);
  const inB = new Uint8Array(interner.size);
  for (const id of ia) inA[id] = 1;
  for (const id of ib) inB[id] = 1;
  const ka = ia.filter((id) => inB[id] === 1);
  const kb = ib.filter((id) => inA[id] === 1);
  const search = searchBack(ka.length, kb.length, (x, y) => ka[x] === kb[y], budget, greedyEdits(ka, kb, interner.size));
  if (!search) return { partner: ends(a.length, b.length, (i, j) => ia[i] === ib[j]), coarse: true };
  const partner = new Int32Array(a.length).fill(-1);
  // i, j walk the whole lists; x, y count the elements of each that the other list has.
  let i = 0;
  let j = 0;
  let x = 0;
  let y = 0;
  let d = search.edits;
  while (i < a.length && j < b.length) {
    if (!inB[ia[i]]) {
      i += 1;
    } else if (!inA[ib[j]]) {
      if (skipsA(search, d, x, y)) {
        i += 1;
        x += 1;
        d -= 1;
      } else {
        j += 1;
      }
    } else if (ia[i] === ib[j]) {
      partner[i] = j;
      i += 1;
      j += 1;
      x += 1;
      y += 1;
    } else {
      if (skipsA(search, d, x, y)) {
        i += 1;
        x += 1;
      } else {
        j += 1;
        y += 1;
      }
      d -= 1;
    }
  }
  return { partner, coarse: false };
}

/**
 * The edits that keep a common subsequence found greedily (each element of a matched with the
 * first equal element of b after the last match): an upper bound on the least number of edits.
 */
function greedyEdits(a: Int32Array, b: Int32Array, idCount: number): number {
  const nextOf = new Int32Array(b.length);
  const cursor = new Int32Array(idCount).fill(-1);
  for (let j = b.length - 1; j >= 0; j -= 1) {
    nextOf[j] = cursor[b[j]];
    cursor[b[j]] = j;
  }
  let last = -1;
  let common = 0;
  for (const id of a) {
    let j = cursor[id];
    while (j !== -1 && j <= last) j = nextOf[j];
    if (j === -1) {
      cursor[id] = -1;
      continue;
    }
    last = j;
    common += 1;
    cursor[id] = nextOf[j];
  }
  return a.length + b.length - 2 * common;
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
    const ids = new Int32Array(values.length);
    for (let i = 0; i < values.length; i += 1) ids[i] = this.id(values[i]);
    return ids;
  }
}
