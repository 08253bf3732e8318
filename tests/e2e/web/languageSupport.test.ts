// Each language's support as Chromium loads it from a real build: its own chunk, fetched on the
// first load only, highlighting a small sample. The fixture page is built and served for this file.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { LANGUAGES, type LanguageId } from '../../../web/editor/languages';
import { launchBrowser, openPage } from './browser';
import type { Highlighted } from './fixtures/languages/main';
import { serveFixture, type ServedFixture } from './fixtures/serveFixture';

// A sample per id, the language the editor then reports, and a highlight class it must draw.
const SAMPLES: Record<LanguageId, [sample: string, language: string | null, drawn: string | null]> = {
  typescript: ['interface A { b: number }\nconst a = <div>{1}</div>;', 'typescript', 'tok-typeName'],
  javascript: ['const a = <div>{1}</div>;', 'javascript', 'tok-keyword'],
  python: ['def f(x):\n    return x', 'python', 'tok-keyword'],
  java: ['public class A { int b; }', 'java', 'tok-keyword'],
  csharp: ['namespace A { class B { } }', 'csharp', 'tok-keyword'],
  cpp: ['int main() { return 0; }', 'cpp', 'tok-keyword'],
  c: ['int main(void) { return 0; }', 'cpp', 'tok-keyword'],
  go: ['package main\nfunc main() {}', 'go', 'tok-keyword'],
  rust: ['fn main() { let x = 1; }', 'rust', 'tok-keyword'],
  php: ['<?php echo "hi"; ?>', 'php', 'tok-keyword'],
  ruby: ['def f\n  nil\nend', 'ruby', 'tok-keyword'],
  swift: ['func f() -> Int { return 1 }', 'swift', 'tok-keyword'],
  kotlin: ['fun main() { val x = 1 }', 'kotlin', 'tok-keyword'],
  sql: ['SELECT a FROM t WHERE a = 1', 'sql', 'tok-keyword'],
  shell: ['if true; then echo hi; fi', 'shell', 'tok-keyword'],
  html: ['<div class="a">hi</div>', 'html', 'tok-typeName'],
  css: ['a { color: red; }', 'css', 'tok-propertyName'],
  json: ['{"a": [1, true]}', 'json', 'tok-propertyName'],
  yaml: ['name: tovren\nlist:\n  - 1', 'yaml', 'tok-propertyName'],
  xml: ['<a b="c"><d/></a>', 'xml', 'tok-typeName'],
  markdown: ['# Title\n\n*words*', 'markdown', 'tok-heading'],
  text: ['plain words', null, null],
};

let fixture: ServedFixture;
let browser: Browser;

beforeAll(async () => {
  fixture = await serveFixture('languages');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await fixture?.close();
});

describe('language support in Chromium', () => {
  it('covers every id of the table', () => {
    expect(Object.keys(SAMPLES)).toEqual(LANGUAGES.map(({ id }) => id));
  });

  it.each(LANGUAGES.map(({ id }) => id))('%s loads on demand, once, and highlights', async (id) => {
    const [sample, language, drawn] = SAMPLES[id];
    const { context, page, errors } = await openPage(browser);
    try {
      const scripts: string[] = [];
      page.on('request', (request) => {
        if (request.resourceType() === 'script') scripts.push(request.url());
      });
      await page.goto(fixture.url);
      await page.waitForFunction(() => 'languageFixture' in window);
      const atStart = scripts.length;

      const load = () => page.evaluate(([i, s]) => window.languageFixture.highlight(i, s), [id, sample] as const);
      const first: Highlighted = await load();
      const fetched = scripts.length - atStart;
      const second: Highlighted = await load();

      expect(first.language).toBe(language);
      if (drawn === null) expect(first.classes).toEqual([]);
      else expect(first.classes).toContain(drawn);
      expect(fetched > 0).toBe(id !== 'text');
      expect(scripts.length - atStart).toBe(fetched);
      expect(second).toEqual(first);
      expect(errors).toEqual([]);
    } finally {
      await context.close();
    }
  });
});
