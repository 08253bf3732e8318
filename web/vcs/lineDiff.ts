// The line diff: lines aligned by their longest common subsequence, the unmatched lines of
// each block paired into "changed" rows by word similarity, and the counts and hunks of the rows.
import { alignTexts, Interner } from './lcs';

export type DiffRowKind = 'equal' | 'removed' | 'added' | 'changed';

export interface DiffRow {
  kind: DiffRowKind;
  oldNo: number | null;
  newNo: number | null;
  oldText: string;
  newText: string;
}

export interface LineComparison {
  rows: DiffRow[];
  /**
   * The texts were too large to align line by line: the rows still hold every line once, but
   * matched only at the common start and end. A block too large to pair in full is not coarse:
   * its alignment is exact, and only the rest of its lines stay unpaired.
   */
  coarse: boolean;
}

/** The least similarity at which an old line and a new line pair. */
export const PAIR_THRESHOLD = 0.4;

/** Candidates and token comparisons that pairing may spend in one diff before it leaves the remaining lines unpaired. */
export const PAIR_BUDGET = 20_000_000;

const SIMILARITY_TOKEN = /[A-Za-z0-9_$]+/g;

/** Dice coefficient of two token multisets; `counts` is all zeros on entry and on return. */
function dice(a: Int32Array, b: Int32Array, counts: Int32Array): number {
  if (a.length === 0 && b.length === 0) return 1;
  if (a.length === 0 || b.length === 0) return 0;
  for (const t of a) counts[t] += 1;
  let common = 0;
  for (const t of b) {
    if (counts[t] > 0) {
      common += 1;
      counts[t] -= 1;
    }
  }
  for (const t of a) counts[t] = 0;
  return (2 * common) / (a.length + b.length);
}

function similarityTokens(line: string, interner: Interner): Int32Array {
  return interner.all(line.match(SIMILARITY_TOKEN) ?? []);
}

/** How alike two lines are by their word runs, from 0 to 1 (the Dice coefficient). */
export function lineSimilarity(a: string, b: string): number {
  const interner = new Interner();
  const ta = similarityTokens(a, interner);
  const tb = similarityTokens(b, interner);
  return dice(ta, tb, new Int32Array(interner.size));
}

const splitLines = (text: string | readonly string[]): readonly string[] => (typeof text === 'string' ? text.split('\n') : text);

/** Marks a new line of a block that is already paired. */
const USED = new Int32Array(0);

/** Pairs the unmatched lines of blocks; each line is tokenised once per diff. */
class BlockPairer {
  private readonly interner = new Interner();
  private readonly oldTokens = new Map<number, Int32Array>();
  private readonly newTokens = new Map<number, Int32Array>();
  private counts = new Int32Array(0);
  private spent = 0;
  private exhausted = false;

  constructor(
    private readonly olds: readonly string[],
    private readonly news: readonly string[],
  ) {}

  private tokens(cache: Map<number, Int32Array>, lines: readonly string[], index: number): Int32Array {
    let tokens = cache.get(index);
    if (!tokens) {
      tokens = similarityTokens(lines[index], this.interner);
      cache.set(index, tokens);
    }
    return tokens;
  }

  /**
   * For each old line from oldStart to oldEnd, its paired new line in newStart..newEnd, or −1.
   * Each search starts after the last pair, keeps the first of equal best scores, ends at a
   * perfect score, and skips a line whose length alone cannot beat the best so far.
   */
  pair(oldStart: number, oldEnd: number, newStart: number, newEnd: number): Int32Array {
    const pairs = new Int32Array(oldEnd - oldStart).fill(-1);
    const newTokens: Int32Array[] = [];
    for (let c = newStart; c < newEnd; c += 1) newTokens.push(this.tokens(this.newTokens, this.news, c));
    let start = 0;
    for (let k = 0; k < pairs.length && !this.exhausted; k += 1) {
      const ta = this.tokens(this.oldTokens, this.olds, oldStart + k);
      if (this.counts.length < this.interner.size) this.counts = new Int32Array(this.interner.size * 2);
      let best = -1;
      let bestScore = 0;
      for (let c = start; c < newTokens.length; c += 1) {
        this.spent += 1;
        if (newTokens[c] === USED) continue;
        const tb = newTokens[c];
        const total = ta.length + tb.length;
        const ceiling = total === 0 ? 1 : (2 * Math.min(ta.length, tb.length)) / total;
        if (ceiling <= bestScore || ceiling < PAIR_THRESHOLD) continue;
        this.spent += total;
        const score = dice(ta, tb, this.counts);
        if (score > bestScore) {
          bestScore = score;
          best = c;
          if (score === 1) break;
        }
      }
      if (best >= 0 && bestScore >= PAIR_THRESHOLD) {
        pairs[k] = newStart + best;
        newTokens[best] = USED;
        start = best + 1;
      }
      if (this.spent > PAIR_BUDGET) this.exhausted = true;
    }
    return pairs;
  }
}

class RowWriter {
  readonly rows: DiffRow[] = [];
  private oldNo = 1;
  private newNo = 1;

  constructor(
    private readonly olds: readonly string[],
    private readonly news: readonly string[],
  ) {}

  equal(i: number, j: number): void {
    this.rows.push({ kind: 'equal', oldNo: this.oldNo++, newNo: this.newNo++, oldText: this.olds[i], newText: this.news[j] });
  }

  removed(i: number): void {
    this.rows.push({ kind: 'removed', oldNo: this.oldNo++, newNo: null, oldText: this.olds[i], newText: '' });
  }

  added(j: number): void {
    this.rows.push({ kind: 'added', oldNo: null, newNo: this.newNo++, oldText: '', newText: this.news[j] });
  }

  changed(i: number, j: number): void {
    this.rows.push({ kind: 'changed', oldNo: this.oldNo++, newNo: this.newNo++, oldText: this.olds[i], newText: this.news[j] });
  }
}

/** The rows of one block: each unpaired old line where it stands, before the new lines that lead to the next pair. */
function emitBlock(out: RowWriter, oldStart: number, pairs: Int32Array, newStart: number, newEnd: number): void {
  let y = newStart;
  for (let x = 0; x < pairs.length; x += 1) {
    const partner = pairs[x];
    if (partner < 0) {
      out.removed(oldStart + x);
      continue;
    }
    while (y < partner) out.added(y++);
    out.changed(oldStart + x, y++);
  }
  while (y < newEnd) out.added(y++);
}

/** The line diff of two texts (split at "\n" only) or of two lists of lines, with whether its alignment is coarse. */
export function compareLines(oldText: string | readonly string[], newText: string | readonly string[]): LineComparison {
  const olds = splitLines(oldText);
  const news = splitLines(newText);
  const { partner, coarse } = alignTexts(olds, news);
  const out = new RowWriter(olds, news);
  const pairer = new BlockPairer(olds, news);
  let i = 0;
  let j = 0;
  while (i < olds.length) {
    if (partner[i] >= 0) {
      while (j < partner[i]) out.added(j++);
      out.equal(i, partner[i]);
      j = partner[i] + 1;
      i += 1;
      continue;
    }
    const runStart = i;
    while (i < olds.length && partner[i] < 0) i += 1;
    const blockEnd = i < olds.length ? partner[i] : news.length;
    // The coarse comparison does not pair: its middle block may be the whole file.
    const pairs = coarse ? new Int32Array(i - runStart).fill(-1) : pairer.pair(runStart, i, j, blockEnd);
    emitBlock(out, runStart, pairs, j, blockEnd);
    j = blockEnd;
  }
  while (j < news.length) out.added(j++);
  return { rows: out.rows, coarse };
}

/** The rows of the line diff of two texts or two lists of lines. */
export function diffLines(oldText: string | readonly string[], newText: string | readonly string[]): DiffRow[] {
  return compareLines(oldText, newText).rows;
}

/** Lines added and removed; a changed row counts on both sides. */
export function diffCounts(oldText: string, newText: string): { added: number; removed: number } {
  let added = 0;
  let removed = 0;
  for (const row of diffLines(oldText, newText)) {
    if (row.kind !== 'removed' && row.kind !== 'equal') added += 1;
    if (row.kind !== 'added' && row.kind !== 'equal') removed += 1;
  }
  return { added, removed };
}

/** The first row of each run of rows that are not "equal". */
export function hunkStarts(rows: readonly DiffRow[]): number[] {
  const starts: number[] = [];
  rows.forEach((row, index) => {
    if (row.kind !== 'equal' && (index === 0 || rows[index - 1].kind === 'equal')) starts.push(index);
  });
  return starts;
}
