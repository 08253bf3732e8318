// Cost of the offline predictor per debounced edit, and of the ghost-text and jump-hint fields per
// transaction. Run with: npx vitest bench --run bench/predictor.bench.ts
// Every predictor call should stay in microseconds (mean under 0.05 ms) even on the worst windows.
import { bench, describe } from 'vitest';
import { EditorState, type TransactionSpec } from '@codemirror/state';
import { findJumpTarget, heuristicComplete } from '../web/editor/heuristics';
import { ghostTextField, jumpHintField, setGhostText, setJumpHint } from '../web/editor/ghostText';
import type { LanguageId } from '../web/editor/languages';

const PREFIX_CHARS = 2000;
const JUMP_PREFIX_CHARS = 200;
const JUMP_LOOKAHEAD_CHARS = 4000;

/** `unit` repeated and cut to exactly `length` characters. */
const fill = (unit: string, length: number) => unit.repeat(Math.ceil(length / unit.length)).slice(0, length);

const ORDINARY = `import { score } from './model';

export function rank(items: Item[], query: string): Item[] {
  const scored = items.map((item) => ({ item, value: score(item.name, query) }));
  // TODO: break ties by recency
  return scored.filter((s) => s.value > 0).sort((a, b) => b.value - a.value).map((s) => s.item);
}
`;

const completeCases: [string, string, LanguageId][] = [
  ['ordinary code, caret at a line end', `${fill(ORDINARY, PREFIX_CHARS - 30)}\n  const total = items.length`, 'typescript'],
  ['2,000-character single line', fill('total = compute(a, b) + ', PREFIX_CHARS), 'typescript'],
  ['deep bracket nesting', fill('f([{', PREFIX_CHARS), 'javascript'],
  ['many quotes', fill(`"a\\"" + 'b' + \``, PREFIX_CHARS), 'javascript'],
  ['python conditions ending in a colon', fill('if x if y ', PREFIX_CHARS - 1) + ':', 'python'],
  ['python headers left open', fill('def f(', PREFIX_CHARS - 1) + ')', 'python'],
  ['sql keywords', fill('select a from b where ', PREFIX_CHARS - 6) + 'update', 'sql'],
];

describe('heuristicComplete per call', () => {
  for (const [name, prefix, language] of completeCases) {
    const request = { prefix, suffix: '', language };
    bench(name, () => {
      heuristicComplete(request);
    });
  }
});

const forwardNoMatch = fill('alpha beta gamma + delta * epsilon; ', JUMP_LOOKAHEAD_CHARS);
const jumpCases: [string, string, string][] = [
  ['ordinary code', fill(ORDINARY, JUMP_PREFIX_CHARS - 6) + ' items', fill(ORDINARY, JUMP_LOOKAHEAD_CHARS)],
  ['4,000 forward characters without a match', `${fill('x = ', JUMP_PREFIX_CHARS - 5)}count`, forwardNoMatch],
  ['an identifier that occurs nowhere, near misses everywhere', `let ${fill('counter', JUMP_PREFIX_CHARS - 4)}`, fill('counte counter_ ', JUMP_LOOKAHEAD_CHARS)],
  ['a 200-character identifier', fill('a', JUMP_PREFIX_CHARS), forwardNoMatch],
  ['200 characters of identifier runs ending in a blank', fill('abcdefgh', JUMP_PREFIX_CHARS - 1) + ' ', forwardNoMatch],
];

describe('findJumpTarget per call', () => {
  for (const [name, prefix, forward] of jumpCases) {
    bench(name, () => {
      findJumpTarget(prefix, forward);
    });
  }
});

// The fields' share of a transaction: the same transactions on a state without them.
const LINES = 10_000;
const bigDoc = Array.from({ length: LINES }, (_, i) => `  const value${i} = compute(${i});`).join('\n');
const caret = Math.floor(bigDoc.length / 2);
const base = EditorState.create({ doc: bigDoc, selection: { anchor: caret } });
const withFields = EditorState.create({
  doc: bigDoc,
  selection: { anchor: caret },
  extensions: [ghostTextField, jumpHintField],
}).update({ effects: [setGhostText.of({ text: 'log()', from: caret }), setJumpHint.of({ from: caret + 50, to: caret + 55, kind: 'identifier' })] }).state;

const transactions: [string, TransactionSpec][] = [
  ['typing the suggestion', { changes: { from: caret, insert: 'l' }, selection: { anchor: caret + 1 } }],
  ['typing elsewhere', { changes: { from: 10, insert: 'x' }, selection: { anchor: 11 } }],
  ['moving the caret', { selection: { anchor: 5 } }],
];

for (const [name, spec] of transactions) {
  describe(`10,000-line document, ${name}`, () => {
    bench('without the fields', () => {
      base.update(spec).state;
    });
    bench('with ghost text and jump hint', () => {
      withFields.update(spec).state;
    });
  });
}
