// @vitest-environment node
// The declaration patterns keep their white space on one line so that long runs of it cannot
// make a scan take quadratic or cubic time. On ordinary source texts they must find exactly the
// names that the plain patterns, with `\s` everywhere, find.
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { demoFiles } from '../../web/shell/demoTexts';
import { symbolPattern } from '../../web/vcs/symbols';
import { PLAIN } from './plainSymbolPatterns';

/** Every name a pattern finds, in order, with repeats: a stricter comparison than distinct names. */
function names(pattern: RegExp, text: string): string[] {
  return [...text.matchAll(pattern)].map((m) => (m[1] ?? m[2] ?? m[3])!.trim());
}

const ROOT = fileURLToPath(new URL('../../', import.meta.url));

function sourceFiles(folder: string, ending: RegExp): string[] {
  return readdirSync(`${ROOT}${folder}`, { recursive: true, encoding: 'utf8' })
    .filter((name) => ending.test(name))
    .map((name) => `${folder}/${name}`);
}

const texts: [string, string][] = [
  ...[...demoFiles].map(([path, text]): [string, string] => [`sample ${path}`, text]),
  ...[...sourceFiles('web', /\.tsx?$/), ...sourceFiles('src', /\.(cpp|h)$/), 'README.md'].map((path): [string, string] => [
    path,
    readFileSync(`${ROOT}${path}`, 'utf8'),
  ]),
];

describe('declaration patterns against the plain ones', () => {
  it('read enough text to mean something', () => {
    expect(texts.length).toBeGreaterThan(100);
    const found = texts.flatMap(([, text]) => names(symbolPattern('typescript')!, text));
    expect(found.length).toBeGreaterThan(200);
  });

  it.each(PLAIN)('%s finds the same names over the samples and this repository', (lang, plain) => {
    const ours = symbolPattern(lang)!;
    for (const [path, text] of texts) {
      expect(names(ours, text), path).toEqual(names(new RegExp(plain, 'gm'), text));
    }
  });

  it('differ on a lone "#" line, which the plain heading pattern joins to the next line', () => {
    const text = 'intro\n#\nnot a heading\n## Usage ##\n';
    const plain = new RegExp(PLAIN.find(([lang]) => lang === 'markdown')![1], 'gm');
    expect(names(plain, text)).toEqual(['not a heading', 'Usage']);
    expect(names(symbolPattern('markdown')!, text)).toEqual(['Usage']);
  });

  it('find the same heading text on every short line shape', () => {
    const tokens = ['#', '##', ' ', '\t', '\u00a0', 'a', 'C#', 'b c', '#######'];
    const plain = new RegExp(PLAIN.find(([lang]) => lang === 'markdown')![1], 'gm');
    const ours = symbolPattern('markdown')!;
    const lines = (depth: number): string[] =>
      depth === 0 ? [''] : lines(depth - 1).flatMap((line) => [line, ...tokens.map((t) => line + t)]);
    const shapes = [...new Set(lines(4))].filter((line) => !/^#{1,6}\s*$/.test(line));
    expect(shapes.length).toBeGreaterThan(5000);
    for (const line of shapes) {
      for (const text of [line, `${line}\nnext`, `intro\n${line}\n# after`]) {
        expect(names(ours, text), JSON.stringify(text)).toEqual(names(plain, text));
      }
    }
  });

  it('stay on the line of the declaration, also in a blank line run', () => {
    const text = `${'\n'.repeat(3)}   \t\n  public static\n  class Shape {}\n\n\tpublic  final class Leaf\n`;
    const found = [...text.matchAll(symbolPattern('java')!)].map((m) => [m[1], m.index]);
    expect(found).toEqual([
      ['Shape', text.indexOf('  class Shape')],
      ['Leaf', text.indexOf('\tpublic  final')],
    ]);
  });
});
