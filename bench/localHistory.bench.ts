// Cost of the version history's symbol scan on long runs of white space, per language pattern,
// and of one snapshot offered to a full history of a large file.
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/localHistory.bench.ts
// Every scan should grow linearly with the text: 200,000 newlines or blanks in a few milliseconds.
// The plain patterns, whose white space may span lines, are shown on 1,000 characters only: on
// 200,000 they would take minutes.
import { afterAll, bench, describe } from 'vitest';
import type { LanguageId } from '../web/editor/languages';
import { MAX_SNAPSHOTS, recordSnapshot, type VersionSnapshot } from '../web/vcs/localStore';
import { extractSymbols } from '../web/vcs/symbols';
import { PLAIN } from '../tests/web/plainSymbolPatterns';

// One language per distinct pattern.
const LANGUAGES: LanguageId[] = ['typescript', 'python', 'markdown', 'go', 'rust', 'java', 'ruby'];

const inputs: [string, (n: number) => string][] = [
  ['newlines', (n) => '\n'.repeat(n)],
  ['one line of blanks', (n) => ' '.repeat(n)],
  ['blanks inside a heading', (n) => `# a${' '.repeat(n)}b`],
];

for (const [name, make] of inputs) {
  const long = make(200_000);
  const short = make(1_000);
  describe(`symbols of 200,000 ${name}`, () => {
    for (const lang of LANGUAGES) {
      bench(lang, () => {
        extractSymbols(long, lang);
      });
    }
  });
  describe(`symbols of 1,000 ${name}, line-bound against plain pattern`, () => {
    for (const lang of LANGUAGES) {
      const plain = new RegExp(PLAIN.find(([id]) => id === lang)![1], 'gm');
      bench(`${lang}, line-bound`, () => {
        extractSymbols(short, lang);
      });
      bench(`${lang}, plain`, () => {
        for (const _ of short.matchAll(plain));
      });
    }
  });
}

describe('recordSnapshot on a full 30-entry history of a 100 KB file', () => {
  const PATH = 'bench/big.ts';
  const realNow = Date.now;
  let now = realNow();
  const text = (i: number) => String.fromCharCode(97 + (i % 26)).repeat(100_000);
  const full: VersionSnapshot[] = Array.from({ length: MAX_SNAPSHOTS }, (_, i) => ({ ts: now + i * 15_000, content: text(i), size: 100_000 }));
  localStorage.setItem(`tovren.hist:${PATH}`, JSON.stringify(full));
  now += MAX_SNAPSHOTS * 15_000;
  // Each offer comes 15 s after the last with a new text, so every call appends and trims.
  Date.now = () => now;
  let i = MAX_SNAPSHOTS;
  afterAll(() => {
    Date.now = realNow;
  });

  bench('kept: read, append, drop the oldest, write', () => {
    now += 15_000;
    recordSnapshot(PATH, text(i++));
  });
  bench('not kept: equal to the newest', () => {
    recordSnapshot(PATH, text(i - 1));
  });
});
