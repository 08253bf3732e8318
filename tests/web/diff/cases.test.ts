// The diff on the cases that fix its rules: line splitting, the tie rule, pairing, the word
// tokens, colouring, emphasis, counts and hunks.
import { describe, expect, it } from 'vitest';
import { colorizeLine, emphasisSpans } from '../../../web/vcs/diffColoring';
import { compareLines, diffCounts, diffLines, hunkStarts, lineSimilarity, type DiffRow } from '../../../web/vcs/lineDiff';
import { diffTokens, tokenizeForDiff } from '../../../web/vcs/wordDiff';

const eq = (oldNo: number, newNo: number, text: string): DiffRow => ({ kind: 'equal', oldNo, newNo, oldText: text, newText: text });
const rm = (oldNo: number, text: string): DiffRow => ({ kind: 'removed', oldNo, newNo: null, oldText: text, newText: '' });
const add = (newNo: number, text: string): DiffRow => ({ kind: 'added', oldNo: null, newNo, oldText: '', newText: text });
const ch = (oldNo: number, newNo: number, oldText: string, newText: string): DiffRow => ({ kind: 'changed', oldNo, newNo, oldText, newText });

describe('diffLines', () => {
  it.each<[string, string | string[], string | string[], DiffRow[]]>([
    ['two empty texts are one equal empty line', '', '', [eq(1, 1, '')]],
    ['a final line break adds an empty last line', 'a\nb', 'a\nb\n', [eq(1, 1, 'a'), eq(2, 2, 'b'), add(3, '')]],
    ['an empty line never pairs with a line that has a word', '', 'hello', [rm(1, ''), add(1, 'hello')]],
    ['with a tie the old line is skipped first', 'x\ny', 'y\nx', [rm(1, 'x'), eq(2, 1, 'y'), add(2, 'x')]],
    ['lines without words pair: two spaces and a tab', '  ', '\t', [ch(1, 1, '  ', '\t')]],
    ['lines without words pair: an empty line and a closing brace', 'a\n\nb', 'a\n}\nb', [eq(1, 1, 'a'), ch(2, 2, '', '}'), eq(3, 3, 'b')]],
    ['a trailing "\\r" makes a changed line', 'one\r\ntwo', 'one\ntwo', [ch(1, 1, 'one\r', 'one'), eq(2, 2, 'two')]],
    [
      'a search starts after the last pair',
      'one two\nthree four',
      'three four five\none two six',
      [add(1, 'three four five'), ch(1, 2, 'one two', 'one two six'), rm(2, 'three four')],
    ],
    ['of two equally similar new lines the earlier pairs', 'a b', 'a c\na d', [ch(1, 1, 'a b', 'a c'), add(2, 'a d')]],
    ['below the threshold nothing pairs', 'alpha beta gamma', 'alpha one two three four', [rm(1, 'alpha beta gamma'), add(1, 'alpha one two three four')]],
    ['lists of lines are used unchanged', ['a', 'b'], ['a', 'c', 'b'], [eq(1, 1, 'a'), add(2, 'c'), eq(2, 3, 'b')]],
    ['an empty list has no lines', [], ['a'], [add(1, 'a')]],
    ['only "\\n" ends a line', 'a\rb', 'a\rb', [eq(1, 1, 'a\rb')]],
    ['a block of blank lines', 'x\n\n\ny', 'x\ny', [eq(1, 1, 'x'), rm(2, ''), rm(3, ''), eq(4, 2, 'y')]],
  ])('%s', (_label, oldText, newText, rows) => {
    expect(diffLines(oldText, newText)).toEqual(rows);
  });
});

describe('lineSimilarity', () => {
  it.each<[string, string, string, number]>([
    ['repeated words count as a multiset', 'a a b', 'a b b', 4 / 6],
    ['two lines without words', '  ', '\t', 1],
    ['one line without words', '', 'x', 0],
    ['punctuation and blanks do not count', 'f(a, b);', 'f a b', 1],
    ['"$" and "_" are word characters', '$x_y', '$x y', 0],
    ['a non-ASCII letter is no word character', 'café', 'caf', 1],
  ])('%s', (_label, a, b, score) => {
    expect(lineSimilarity(a, b)).toBeCloseTo(score, 12);
  });
});

describe('tokenizeForDiff and diffTokens', () => {
  it.each<[string, string, string[]]>([
    ['words, blank runs and single characters', 'let x_1 =  f($a);', ['let', ' ', 'x_1', ' ', '=', '  ', 'f', '(', '$a', ')', ';']],
    ['a non-ASCII letter stands alone', 'naïve', ['na', 'ï', 've']],
    ['a character outside the BMP is two tokens', 'a😀b', ['a', '\ud83d', '\ude00', 'b']],
    ['Unicode blanks are white space', 'a\u00a0\u2003b', ['a', '\u00a0\u2003', 'b']],
    ['the empty line has none', '', []],
  ])('%s', (_label, line, tokens) => {
    expect(tokenizeForDiff(line)).toEqual(tokens);
    expect(tokens.join('')).toBe(line);
  });

  it('emphasises only the operator that differs', () => {
    expect(diffTokens('a + b', 'a - b')).toEqual({
      old: [{ kind: 'equal', text: 'a ' }, { kind: 'removed', text: '+' }, { kind: 'equal', text: ' b' }],
      new: [{ kind: 'equal', text: 'a ' }, { kind: 'added', text: '-' }, { kind: 'equal', text: ' b' }],
    });
  });

  it('emphasises a trailing "\\r" alone', () => {
    expect(diffTokens('one\r', 'one')).toEqual({
      old: [{ kind: 'equal', text: 'one' }, { kind: 'removed', text: '\r' }],
      new: [{ kind: 'equal', text: 'one' }],
    });
  });

  it('puts new tokens before the next match, and merges neighbours of one kind', () => {
    expect(diffTokens('f(x)', 'g(y, x)')).toEqual({
      old: [{ kind: 'removed', text: 'f' }, { kind: 'equal', text: '(x)' }],
      new: [{ kind: 'added', text: 'g' }, { kind: 'equal', text: '(' }, { kind: 'added', text: 'y, ' }, { kind: 'equal', text: 'x)' }],
    });
  });
});

describe('colorizeLine and emphasisSpans', () => {
  const color = (line: string) => colorizeLine(line).map((t) => [t.text, t.color ?? '']);

  it.each<[string, string, string[][]]>([
    ['a keyword before "(" keeps the keyword colour', 'if (x)', [['if', 'var(--syn-kw)'], [' ', ''], ['(', ''], ['x', ''], [')', '']]],
    ['an identifier then blanks then "(" is a function', 'run  ()', [['run', 'var(--syn-fn)'], ['  ', ''], ['(', ''], [')', '']]],
    ['each digit is a number token', '12', [['1', 'var(--syn-num)'], ['2', 'var(--syn-num)']]],
    ['a name with a digit is one plain identifier', 'x1', [['x1', '']]],
    ['type words', 'let n: number', [['let', 'var(--syn-kw)'], [' ', ''], ['n', ''], [':', ''], [' ', ''], ['number', 'var(--syn-type)']]],
    ['strings and comments are not special', '"if" // return', [['"', ''], ['if', 'var(--syn-kw)'], ['"', ''], [' ', ''], ['/', ''], ['/', ''], [' ', ''], ['return', 'var(--syn-kw)']]],
  ])('%s', (_label, line, tokens) => {
    expect(color(line)).toEqual(tokens);
  });

  it('cuts coloured tokens where the emphasis starts and ends', () => {
    const line = 'return total1';
    const { new: segments } = diffTokens('return totalX', line);
    expect(emphasisSpans(line, segments, 'var(--add-strong)')).toEqual([
      { text: 'return', color: 'var(--syn-kw)', strong: false },
      { text: ' ', strong: false },
      { text: 'total1', strong: true, background: 'var(--add-strong)' },
    ]);
    const call = 'go(1)';
    const spans = emphasisSpans(call, diffTokens('go(2)', call).new, 'var(--add-strong)');
    expect(spans).toEqual([
      { text: 'go', color: 'var(--syn-fn)', strong: false },
      { text: '(', strong: false },
      { text: '1', color: 'var(--syn-num)', strong: true, background: 'var(--add-strong)' },
      { text: ')', strong: false },
    ]);
  });

  it('splits one token into plain and strong runs, and ignores segments past the line', () => {
    expect(
      emphasisSpans('abcd', [{ kind: 'equal', text: 'ab' }, { kind: 'removed', text: 'cd' }, { kind: 'removed', text: 'zz' }], 'var(--del-strong)'),
    ).toEqual([
      { text: 'ab', strong: false },
      { text: 'cd', strong: true, background: 'var(--del-strong)' },
    ]);
  });
});

describe('diffCounts and hunkStarts', () => {
  it('counts a changed row on both sides', () => {
    expect(diffCounts('a\nb x\nc', 'a\nb y\nc\nd')).toEqual({ added: 2, removed: 1 });
  });

  it.each<[string, DiffRow['kind'][], number[]]>([
    ['no changes', ['equal'], []],
    ['runs of any kinds are one hunk each', ['equal', 'added', 'removed', 'equal', 'changed'], [1, 4]],
    ['a change in the first row', ['changed', 'equal', 'added'], [0, 2]],
  ])('%s', (_label, kinds, starts) => {
    const rows = kinds.map((kind, i): DiffRow => ({ kind, oldNo: i + 1, newNo: i + 1, oldText: '', newText: '' }));
    expect(hunkStarts(rows)).toEqual(starts);
  });
});

// Large inputs take long on a loaded machine; their bounds count work, not time.
describe('very large comparisons', { timeout: 120_000 }, () => {
  /** Every line in exactly one row, with each side's numbers rising by one. */
  const expectWhole = (rows: DiffRow[], oldCount: number, newCount: number) => {
    const olds = rows.filter((r) => r.oldNo !== null).map((r) => r.oldNo);
    const news = rows.filter((r) => r.newNo !== null).map((r) => r.newNo);
    expect(olds).toEqual(Array.from({ length: oldCount }, (_, i) => i + 1));
    expect(news).toEqual(Array.from({ length: newCount }, (_, i) => i + 1));
  };

  it('a CRLF flip of 20,000 lines pairs every line with its twin', () => {
    const lines = Array.from({ length: 20_000 }, (_, i) => `line ${i} of the file`);
    const { rows, coarse } = compareLines(lines.join('\r\n'), lines.join('\n'));
    expect(coarse).toBe(false);
    expect(rows.filter((r) => r.kind === 'changed')).toHaveLength(19_999);
    expectWhole(rows, 20_000, 20_000);
  });

  it('beyond the bound the comparison is coarse: the common start and end equal, the rest removed then added', () => {
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31);
    const shuffled = () => Array.from({ length: 30_000 }, () => `value ${next() % 50}`);
    const olds = ['head', ...shuffled(), 'tail'];
    const news = ['head', ...shuffled(), 'tail'];
    const { rows, coarse } = compareLines(olds, news);
    expect(coarse).toBe(true);
    expect(rows[0]).toEqual(eq(1, 1, 'head'));
    expect(rows[rows.length - 1]).toEqual(eq(olds.length, news.length, 'tail'));
    const middle = rows.slice(1, -1).map((r) => r.kind);
    expect(middle.indexOf('added')).toBe(olds.length - 2);
    expect(new Set(middle)).toEqual(new Set(['removed', 'added']));
    expectWhole(rows, olds.length, news.length);
  });

  it('a block too large to pair leaves the rest of its lines unpaired; the alignment itself stays exact', () => {
    const olds = Array.from({ length: 6_000 }, (_, i) => `old${i} a${i} b${i} c${i}`);
    const news = Array.from({ length: 6_000 }, (_, i) => `new${i} d${i} e${i} f${i}`);
    const { rows, coarse } = compareLines(olds, news);
    expect(coarse).toBe(false);
    expect(rows.map((r) => r.kind)).toEqual([...olds.map(() => 'removed'), ...news.map(() => 'added')]);
  });
});

describe('very long lines', { timeout: 120_000 }, () => {
  it('a pair of minified lines too costly to match keeps its common start and end and joins back', () => {
    let seed = 11;
    const next = () => (seed = (seed * 48271) % 2147483647);
    const line = () => Array.from({ length: 40_000 }, () => 'abc'[next() % 3]).join(',');
    const oldLine = `start(${line()})end`;
    const newLine = `start(${line()})end`;
    const { old, new: added } = diffTokens(oldLine, newLine);
    expect(old.map((s) => s.text).join('')).toBe(oldLine);
    expect(added.map((s) => s.text).join('')).toBe(newLine);
    expect(old.map((s) => s.kind)).toEqual(['equal', 'removed', 'equal']);
    expect(added.map((s) => s.kind)).toEqual(['equal', 'added', 'equal']);
    expect(old[0].text.startsWith('start(') && old[2].text.endsWith(')end')).toBe(true);
  });
});
