import { describe, expect, it } from 'vitest';
import {
  detectLanguage,
  fileExtension,
  LANGUAGE_BY_EXTENSION,
  LANGUAGE_LABELS,
  LANGUAGES,
  languageLabel,
  SNIFF_PATTERNS,
  sniffLanguage,
  SPECIAL_FILE_LANGUAGES,
  type LanguageId,
} from '../../web/editor/languages';

describe('language table', () => {
  it('lists the 22 ids in picker order with their labels', () => {
    expect(LANGUAGES.map(({ id, label }) => `${id}:${label}`)).toEqual([
      'typescript:TS', 'javascript:JS', 'python:Py', 'java:Java', 'csharp:C#', 'cpp:C++', 'c:C',
      'go:Go', 'rust:Rust', 'php:PHP', 'ruby:Rb', 'swift:Swift', 'kotlin:Kt', 'sql:SQL',
      'shell:Shell', 'html:HTML', 'css:CSS', 'json:JSON', 'yaml:YAML', 'xml:XML', 'markdown:MD',
      'text:Text',
    ]);
  });

  it('maps every listed extension to its row, and lists none twice', () => {
    const all = LANGUAGES.flatMap(({ id, exts }) => exts.map((ext) => [ext, id] as const));
    expect(new Map(all)).toEqual(LANGUAGE_BY_EXTENSION);
    expect(LANGUAGE_BY_EXTENSION.size).toBe(all.length);
  });

  it('cannot be changed at run time', () => {
    expect(Object.isFrozen(LANGUAGES)).toBe(true);
    expect(LANGUAGES.every((row) => Object.isFrozen(row) && Object.isFrozen(row.exts))).toBe(true);
  });

  it.each([
    ['typescript', 'TS'],
    ['c', 'C'],
    ['text', 'Text'],
    ['perl', 'Text'],
    ['', 'Text'],
    ['TS', 'Text'],
    ['constructor', 'Text'],
    ['__proto__', 'Text'],
  ])('labels %j as %j', (id, label) => {
    expect(languageLabel(id)).toBe(label);
  });

  it('finds only its own entries, never inherited object members', () => {
    for (const key of ['constructor', 'toString', '__proto__', 'hasOwnProperty']) {
      expect(LANGUAGE_BY_EXTENSION.get(key)).toBeUndefined();
      expect(SPECIAL_FILE_LANGUAGES.get(key)).toBeUndefined();
      expect(LANGUAGE_LABELS.get(key as LanguageId)).toBeUndefined();
      expect(detectLanguage(`x.${key}`)).toBe('text');
      expect(detectLanguage(key)).toBe('text');
    }
  });
});

describe('fileExtension', () => {
  it.each([
    ['src/main.rs', 'rs'],
    ['.bashrc', 'bashrc'],
    ['archive.tar.gz', 'gz'],
    ['Makefile', ''],
    ['notes.TXT', 'txt'],
    ['trailing.', ''],
    ['dir.d/README', ''],
    ['untitled:3', ''],
    ['C:\\proj\\main.rs', 'rs'],
    ['C:\\proj.v2\\Makefile', ''],
  ])('%j has the extension %j', (path, ext) => {
    expect(fileExtension(path)).toBe(ext);
  });
});

describe('detectLanguage by name', () => {
  const rustText = 'fn main() {}\n';
  it.each<[string, LanguageId]>([
    ['Dockerfile', 'shell'],
    ['src/Makefile', 'shell'],
    ['GEMFILE', 'ruby'],
    ['Rakefile', 'ruby'],
    ['.bashrc', 'shell'],
    ['home/.zshrc', 'shell'],
    ['.profile', 'shell'],
    ['.env', 'shell'],
    ['.gitignore', 'text'],
    ['Cargo.toml', 'text'],
    ['C:\\proj\\Dockerfile', 'shell'],
  ])('%s is decided by its name', (path, want) => {
    expect(detectLanguage(path, rustText)).toBe(want);
  });

  const byExtension: [LanguageId, string[]][] = LANGUAGES.map(({ id, exts }) => [id, [...exts]]);
  it.each(byExtension)('%s from each of its extensions, in any case', (id, exts) => {
    for (const ext of exts) {
      expect(detectLanguage(`dir/file.${ext}`, rustText)).toBe(id);
      expect(detectLanguage(`FILE.${ext.toUpperCase()}`, rustText)).toBe(id);
    }
  });

  it.each<[string, string, LanguageId]>([
    ['notes.TXT', rustText, 'text'],
    ['x.h', rustText, 'c'],
    ['lib.c++', rustText, 'cpp'],
    ['Dockerfile.dev', rustText, 'rust'],
    ['Makefile.am', rustText, 'rust'],
    ['untitled:4', rustText, 'rust'],
    ['dir.rs/file', 'plain words', 'text'],
    ['archive.tar.gz', rustText, 'rust'],
  ])('%s is sniffed or decided by its extension', (path, text, want) => {
    expect(detectLanguage(path, text)).toBe(want);
  });

  it('sniffs an empty text when none is given', () => {
    expect(detectLanguage('untitled:1')).toBe('text');
  });
});

describe('sniffLanguage', () => {
  // One row per rule, in rule order, plus the cases where an earlier rule must win.
  it.each<[string, string, LanguageId]>([
    ['empty', '', 'text'],
    ['white space only', ' \t\n\r\n\f\v\u00a0\ufeff\u2003\u2028', 'text'],
    ['python interpreter', '#!/usr/bin/env python3\nprint(1)\n', 'python'],
    ['versioned python', '#!/usr/bin/python3.11\n', 'python'],
    ['ruby interpreter', '#!/usr/bin/ruby -w\n', 'ruby'],
    ['node interpreter', '#!/usr/bin/env node\nconsole.log(1)\n', 'javascript'],
    ['zsh interpreter', '#!/bin/zsh\necho hi\n', 'shell'],
    ['perl interpreter', '#!/usr/bin/perl\nuse strict;\n', 'shell'],
    ['a blank line before #!', '\n#!/usr/bin/env python3\n', 'shell'],
    ['"pythonic" is no interpreter', '#!/usr/bin/pythonic\n', 'shell'],
    ['php', '  <?PHP echo 1; ?>', 'php'],
    ['xml declaration', '<?xml version="1.0"?>\n<html><body></body></html>', 'xml'],
    ['doctype', '<!DOCTYPE html>\n<title>x</title>', 'html'],
    ['html element', 'text before <HTML lang="en">', 'html'],
    ['json array', '[1, 2]', 'json'],
    ['json object', '\n  {"a": {"b": null}}\n', 'json'],
    ['css is not json', '{ color: red; }', 'css'],
    ['trailing comma is not json', '{"a": 1,}', 'text'],
    ['svg element', '<svg viewBox="0 0 1 1"></svg>', 'xml'],
    ['div element', '<div class="x">hi</div>', 'html'],
    ['comment then paragraph', '<!-- note -->\n<p>hi</p>', 'html'],
    ['closing tag inside text', 'see </item> here', 'xml'],
    ['go package', 'package main\n\nfunc main() {}\n', 'go'],
    ['go assignment', 'x := 1\n', 'go'],
    ['go imports before python imports', 'package main\nimport "fmt"\n', 'go'],
    ['rust', 'pub fn run() {}\n', 'rust'],
    ['rust let mut', '  let mut x = 1;\n', 'rust'],
    ['python line starting with use', 'def f():\n    pass\nuser_id = 1\n', 'rust'],
    ['python def', 'def run(a):\n    return a\n', 'python'],
    ['python class', 'class A(B):   \n    pass\n', 'python'],
    ['python from import', 'from os import path\n', 'python'],
    ['java', 'public static void main(String[] a) {}', 'java'],
    ['java field', 'private int count;', 'java'],
    ['sql', 'select * from t;\n', 'sql'],
    ['sql create table', 'Create  Table t (id int);', 'sql'],
    ['sql with', 'WITH x AS (SELECT 1) SELECT * FROM x', 'sql'],
    ['yaml', 'name: tovren\nversion: 1\n', 'yaml'],
    ['yaml list', '- name: a\n- name: b\n', 'yaml'],
    ['yaml with a brace is not yaml', 'name: tovren\nversion: {1}\n', 'text'],
    ['markdown heading', '# Title\n\nSome words.\n', 'markdown'],
    ['markdown bullet', '* item\n', 'markdown'],
    ['markdown table', 'a | b | c\n', 'markdown'],
    ['heading after an earlier rule matched', '# Title\nimport os\n', 'python'],
    ['css', 'body {\n  color: red;\n}\n', 'css'],
    ['declaration without brace', 'a: b c; d', 'text'],
    ['typescript interface', 'interface A { b: number }', 'typescript'],
    ['typescript annotation', 'let x: number = 1', 'typescript'],
    ['a generic in the window reads as a tag', 'new Map<Key>()', 'xml'],
    ['javascript', 'const x = 1', 'javascript'],
    ['arrow without spaces', 'f(x=>y)', 'javascript'],
    ['arrow with spaces', 'f(x => y)', 'text'],
    ['plain prose', 'Just some words.', 'text'],
  ])('%s', (_name, text, want) => {
    expect(sniffLanguage(text)).toBe(want);
  });

  // Rules on the window see only its first 600 UTF-16 units; an astral character counts twice.
  it.each<[string, string, LanguageId]>([
    ['a tag ending at unit 600', `${'😀'.repeat(297)}<html>`, 'html'],
    ['a tag cut by the window', `${'😀'.repeat(298)}<html>`, 'text'],
    ['a heading inside the window', `${'a'.repeat(597)}\n# T`, 'markdown'],
    ['a heading cut by the window', `${'a'.repeat(598)}\n# T`, 'text'],
    ['a generic past the window', `${'x '.repeat(300)}new Map<Key>()`, 'typescript'],
    ['a brace past the window does not stop yaml', `a: b\n${' '.repeat(600)}{`, 'yaml'],
    ['whole-text rules read past the window', `${' x'.repeat(400)}\nfn main() {}`, 'rust'],
  ])('%s', (_name, text, want) => {
    expect(sniffLanguage(text)).toBe(want);
  });

  it('parses the whole text as JSON, not only the window', () => {
    const big = JSON.stringify({ items: Array.from({ length: 200 }, (_, i) => ({ i })) });
    expect(big.length).toBeGreaterThan(600);
    expect(sniffLanguage(big)).toBe('json');
    expect(sniffLanguage(`${big}}`)).not.toBe('json');
  });

  it('classifies long runs of blank lines', () => {
    const blanks = '\n'.repeat(40_000);
    expect(sniffLanguage(`notes${blanks}`)).toBe('text');
    expect(sniffLanguage(`notes${blanks}  SELECT 1`)).toBe('sql');
    expect(sniffLanguage(`notes${'\r\n'.repeat(40_000)}\tpackage main`)).toBe('go');
  });
});

describe('line-start patterns', () => {
  // The forms with "^\s*", which cross line breaks; the patterns must answer exactly as they do.
  const INDENT = '[^\\S\\n\\r\\u2028\\u2029]*';
  const crossing = Object.entries(SNIFF_PATTERNS)
    .filter(([, pattern]) => pattern.source.includes(INDENT))
    .map(([name, pattern]) => [name, pattern, new RegExp(pattern.source.replaceAll(INDENT, '\\s*'), pattern.flags)] as const);

  const pieces = [
    '', '\n', '\r\n', '\r', '\u2028', '\u2029', ' ', '\t', '\u00a0', '\ufeff', '\v', '\f', 'x',
    'package main', 'use x', 'pub fn', 'fn f', 'impl T', 'let mut a', 'def f(', 'class A:',
    'import os', 'from a import b', 'SELECT', 'create table', 'with', 'key: v', '- a: b', 'a:',
  ];
  const inputs = pieces.flatMap((a) => pieces.flatMap((b) => pieces.map((c) => a + b + c)));

  it('covers every pattern that anchors at a line start', () => {
    expect(crossing.map(([name]) => name)).toEqual(['go', 'rust', 'python', 'sql', 'yaml']);
  });

  it.each(crossing)('%s answers like its "^\\s*" form', (_name, pattern, reference) => {
    const differing = inputs.filter((text) => pattern.test(text) !== reference.test(text));
    expect(differing).toEqual([]);
    expect(inputs.some((text) => pattern.test(text))).toBe(true);
  });
});
