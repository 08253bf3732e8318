import { describe, expect, it } from 'vitest';
import type { LanguageId } from '../../web/editor/languages';
import type { VersionSnapshot } from '../../web/vcs/localStore';
import { extractSymbols, MAX_SYMBOL_SCAN_CHARS } from '../../web/vcs/symbols';
import { lineChangeCounts, summarizeVersion, versionsMatching } from '../../web/vcs/versionSummary';

const version = (content: string, ts = 0): VersionSnapshot => ({ ts, content, size: content.length });
const lines = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => `${prefix}${i}`);

describe('extractSymbols', () => {
  it.each<[LanguageId, string, string[]]>([
    [
      'typescript',
      [
        'export default async function* stream() {}',
        '  class Shape {}',
        'const add = (a, b) => a + b;',
        'export const load = async (url) => fetch(url);',
        'let id = x => x;',
        'const notFn = 5;',
        'export const many = (',
        '  a: number,',
        '  b: number,',
        ') => a + b;',
        'function add() {}',
      ].join('\n'),
      ['stream', 'Shape', 'add', 'load', 'id', 'many'],
    ],
    ['javascript', 'var $el = async $ => $;\nfunction f$1() {}', ['$el', 'f$1']],
    ['python', 'def top():\n    pass\nclass Box:\n    async def fill(self): ...\n', ['top', 'Box', 'fill']],
    ['markdown', '# Tovren\n## Install ##\n###   Spaced   \n####### seven\n#nospace\ntext # not\n', ['Tovren', 'Install', 'Spaced']],
    ['go', 'func main() {}\nfunc (s *Server) Serve() error {}\ntype Server struct{}\n', ['main', 'Serve', 'Server']],
    ['rust', 'pub async fn run() {}\nfn helper() {}\npub struct Point;\nenum Kind {}\npub trait Draw {}\n', ['run', 'helper', 'Point', 'Kind', 'Draw']],
    ['java', 'public final class App {\n  private static interface Hook {}\n  enum Mode { A }\n}\n', ['App', 'Hook', 'Mode']],
    ['csharp', 'internal sealed class Cache {}\npublic abstract class Base {}\n', ['Cache', 'Base']],
    ['cpp', 'struct Point { int x; };\nclass Window : public Base {};\n', ['Point', 'Window']],
    ['c', 'struct list {\n  struct list *next;\n};\n', ['list']],
    ['ruby', 'module Net::HTTP\n  class Client\n    def ready?\n    def save!\n', ['Net::HTTP', 'Client', 'ready?', 'save!']],
    ['kotlin', 'class Foo\nfun bar() {}\n', []],
    ['text', 'class Foo\nfunction bar() {}\n', []],
  ])('finds the declarations of %s', (lang, text, expected) => {
    expect(extractSymbols(text, lang)).toEqual(expected);
  });

  it('keeps each name once, in order of first appearance, and at most 50', () => {
    const text = [...lines('function f', 60), 'function f0() {}'].map((l) => `${l}() {}`).join('\n');
    const found = extractSymbols(text, 'typescript');
    expect(found).toEqual(lines('f', 50));
  });

  it('scans only the first 200,000 code units', () => {
    const head = 'function early() {}\n';
    const text = head + ' '.repeat(MAX_SYMBOL_SCAN_CHARS - head.length - 4) + '\nfunction late() {}\n';
    expect(extractSymbols(text, 'typescript')).toEqual(['early']);
    expect(extractSymbols(text.slice(0, MAX_SYMBOL_SCAN_CHARS) + 'function cut() {}', 'typescript')).toEqual(['early']);
  });
});

describe('lineChangeCounts', () => {
  it.each([
    ['', '', 0, 0],
    ['a\nb\n', 'a\nb\n', 0, 0],
    ['a\nb\nc', 'c\nb\na', 0, 0],
    ['a', 'a\n', 1, 0],
    ['a\na\nb', 'a\nb\nb\nc', 2, 1],
    ['x\ny', '', 1, 2],
  ])('from %j to %j: +%i −%i', (older, newer, added, removed) => {
    expect(lineChangeCounts(older, newer)).toEqual({ added, removed });
  });
});

describe('summarizeVersion', () => {
  it.each([
    ['const x = 1;\n', 'First version'],
    ['function one() {}\n', 'First version · 1 symbol'],
    ['function a() {}\nclass B {}\nconst c = () => 1;\n', 'First version · 3 symbols'],
  ])('names the oldest version %j "%s"', (content, text) => {
    expect(summarizeVersion(null, version(content), 'javascript')).toBe(text);
  });

  it('names what appeared and went, then the line counts', () => {
    const older = ['function old() {}', ...lines('keep', 5), 'gone1', 'gone2'].join('\n');
    const newer = ['function a() {}', 'function b() {}', 'function c() {}', ...lines('keep', 5), ...lines('new', 9)].join('\n');
    expect(lineChangeCounts(older, newer)).toEqual({ added: 12, removed: 3 });
    expect(summarizeVersion(version(older), version(newer), 'javascript')).toBe('+a, b…  \u2212old  ·  +12 \u22123');
  });

  it.each([
    ['function a() {}\n', 'function a() {}\nfunction b() {}\n', '+b  ·  +1 \u22120'],
    ['function a() {}\nfunction b() {}\n', 'function a() {}\n', '\u2212b  ·  +0 \u22121'],
    ['function a() {}\nfunction b() {}\nfunction c() {}\n', '', '\u2212a, b…  ·  +0 \u22123'],
    ['one\ntwo\n', 'two\none\n', '±0'],
    ['one\n', 'one\ntwo\n', '+1 \u22120'],
  ])('from %j to %j reads %s', (older, newer, text) => {
    expect(summarizeVersion(version(older), version(newer), 'javascript')).toBe(text);
  });

  it('counts only lines for a language without declarations', () => {
    expect(summarizeVersion(null, version('class Foo\n'), 'kotlin')).toBe('First version');
    expect(summarizeVersion(version('a'), version('class Foo\n'), 'text')).toBe('+2 \u22121');
  });
});

describe('versionsMatching', () => {
  const versions = [version('const foo = 1;'), version('nothing here'), version('class FOO {}'), version('Foo bar')];

  it.each([
    ['', []],
    ['   ', []],
    ['  Foo ', [0, 2, 3]],
    ['foo bar', [3]],
    ['zzz', []],
  ])('%j matches versions %j', (search, indices) => {
    expect([...versionsMatching(versions, search)]).toEqual(indices);
  });
});
