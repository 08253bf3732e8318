// Detection runs after every edit of a file without an extension, so it must stay linear in the
// text. Run: npx vitest bench --run bench/detectLanguage.bench.ts
import { bench, describe } from 'vitest';
import { detectLanguage, SNIFF_PATTERNS } from '../web/editor/languages';

const INDENT = '[^\\S\\n\\r\\u2028\\u2029]*';
const lineStart = Object.values(SNIFF_PATTERNS).filter((p) => p.source.includes(INDENT));
// The same patterns written with "^\s*", whose indent crosses line breaks.
const crossing = lineStart.map((p) => new RegExp(p.source.replaceAll(INDENT, '\\s*'), p.flags));

const blankLines = (count: number) => `notes${'\n'.repeat(count)}`;
const source = Array.from({ length: 2_000 }, (_, i) => `  total += weigh(item${i}) // step ${i}`).join('\n');

describe('detectLanguage of an untitled file', () => {
  const blank = blankLines(40_000);
  bench('40,000 blank lines after a word', () => {
    detectLanguage('untitled:1', blank);
  });
  bench('2,000-line source that no rule matches', () => {
    detectLanguage('untitled:1', source);
  });
});

// The crossing form takes seconds per call at 40,000 lines, so the two forms meet at 10,000.
describe('line-start patterns on 10,000 blank lines', () => {
  const blank = blankLines(10_000);
  bench('indent within the line', () => {
    for (const p of lineStart) p.test(blank);
  });
  bench('indent with ^\\s*', () => {
    for (const p of crossing) p.test(blank);
  }, { iterations: 5, time: 0 });
});
