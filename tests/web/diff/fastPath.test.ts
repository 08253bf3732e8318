// The fast diff against the diff as its algorithm is written, on many random small inputs over
// tiny alphabets, where ties, repeats and near-equal lines are everywhere.
import { describe, expect, it } from 'vitest';
import { alignInterned, lcsMatch } from '../../../web/vcs/lcs';
import { seededRandom } from '../../seededRandom';
import { diffLines } from '../../../web/vcs/lineDiff';
import { diffTokens } from '../../../web/vcs/wordDiff';
import { diffLinesTable, diffTokensTable, lcsMatchTable } from './reference';

/** A small seeded generator, so a failure names a case that can be run again. */
function random(seed: number) {
  const next = seededRandom(seed);
  const int = (below: number) => Math.floor(next() * below);
  const pick = <T>(items: readonly T[]) => items[int(items.length)];
  const alphabet = <T>(pool: readonly T[]) => {
    const size = 2 + int(2);
    const chosen = new Set<T>();
    while (chosen.size < size) chosen.add(pick(pool));
    return [...chosen];
  };
  const sequence = <T>(symbols: readonly T[], longest: number) => Array.from({ length: int(longest + 1) }, () => pick(symbols));
  return { int, alphabet, sequence };
}

const CASES = 4000;

// Lines that pair with each other in different degrees, blank ones, and a "\r" twin.
const LINE_POOL = ['a', 'b', 'a b', 'b a c', 'a a', '', ' ', '}', 'x = 1;', 'x = 2;', 'a\r', 'c d e'];
const TOKEN_POOL = ['a', 'b', 'ab', ' ', '  ', '(', ')', '1', '\t', '\u00a0', '😀', 'é'];

describe('the fast diff gives the same answer as the table', () => {
  it('lcsMatch on sequences of numbers', () => {
    for (let seed = 1; seed <= CASES; seed++) {
      const r = random(seed);
      const symbols = r.alphabet([0, 1, 2, 3, 4]);
      const a = r.sequence(symbols, 14);
      const b = r.sequence(r.int(3) === 0 ? r.alphabet([0, 1, 2, 3, 4]) : symbols, 14);
      const same = (x: number, y: number) => x === y;
      expect(lcsMatch(a, b, same), `seed ${seed}: ${a} / ${b}`).toEqual(lcsMatchTable(a, b, same));
    }
  });

  it.each([
    ['longer sequences', 30, 200],
    ['sequences long enough that the search is recomputed block by block', 2, 1700],
  ])('lcsMatch on %s', { timeout: 180_000 }, (_label, count, length) => {
    for (let seed = 1; seed <= count; seed++) {
      const r = random(seed);
      const a = Array.from({ length: length + r.int(length) }, () => r.int(3));
      const b = Array.from({ length: length + r.int(length) }, () => r.int(3));
      const same = (x: number, y: number) => x === y;
      const expected = lcsMatchTable(a, b, same);
      expect(lcsMatch(a, b, same), `seed ${seed}`).toEqual(expected);
      // As texts, with a fourth symbol on each side that the other lacks.
      const asText = (values: number[], missing: number) => values.map((v, i) => String(i % 7 === 0 ? missing : v));
      const [ta, tb] = [asText(a, 8), asText(b, 9)];
      expect(Array.from(alignInterned(ta, tb).partner), `seed ${seed}`).toEqual(lcsMatchTable(ta, tb, (u, v) => u === v));
    }
  });

  it('the interned matching, which leaves out old lines that the new text lacks', () => {
    for (let seed = 1; seed <= CASES; seed++) {
      const r = random(seed);
      const olds = r.sequence(r.alphabet(LINE_POOL), 12);
      const news = r.sequence(r.alphabet(LINE_POOL), 12);
      const partner = Array.from(alignInterned(olds, news).partner);
      expect(partner, `seed ${seed}: ${JSON.stringify([olds, news])}`).toEqual(lcsMatchTable(olds, news, (x, y) => x === y));
    }
  });

  it('diffLines on texts and on lists of lines', () => {
    for (let seed = 1; seed <= CASES; seed++) {
      const r = random(seed);
      const lines = r.alphabet(LINE_POOL);
      const olds = r.sequence(lines, 10);
      const news = r.sequence(r.int(4) === 0 ? r.alphabet(LINE_POOL) : lines, 10);
      const label = `seed ${seed}: ${JSON.stringify(olds)} / ${JSON.stringify(news)}`;
      expect(diffLines(olds, news), label).toEqual(diffLinesTable(olds, news));
      const oldText = olds.join('\n');
      const newText = news.join('\n');
      expect(diffLines(oldText, newText), label).toEqual(diffLinesTable(oldText, newText));
    }
  });

  it('diffTokens on lines of a few tokens', () => {
    for (let seed = 1; seed <= CASES; seed++) {
      const r = random(seed);
      const tokens = r.alphabet(TOKEN_POOL);
      const oldLine = r.sequence(tokens, 12).join('');
      const newLine = r.sequence(tokens, 12).join('');
      expect(diffTokens(oldLine, newLine), `seed ${seed}: ${JSON.stringify([oldLine, newLine])}`).toEqual(
        diffTokensTable(oldLine, newLine),
      );
    }
  });
});
