// The markdown renderer and its sanitizer in Debian's Chromium, on a page served with the hosted
// build's content-security policy: the benign table of exact HTML, and the hostile corpus, which
// must come out harmless without the policy having to stop anything.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import committedSettings from '../../../config/deployment.json';
import { hostedContentPolicy } from '../../../deploy/deploymentFiles';
import {
  benignCases,
  combinations,
  hostileCases,
  nestedMarkups,
  PAGE_CHECK,
  READ_BACK_CHECK,
  strayRequests,
  tagSoups,
  type CaseReport,
  type MarkdownCase,
  type ReadBackDifference,
} from '../../markdown/corpus';
import { startHitLogger } from '../../servers/hitLogger.mjs';
import { launchBrowser, openPage, type WatchedPage } from './browser';
import { serveFixture, type ServedFixture } from './fixtures/serveFixture';

let fixture: ServedFixture;
let logger: Awaited<ReturnType<typeof startHitLogger>>;
let browser: Browser;
let watched: WatchedPage;
const requests: string[] = [];

beforeAll(async () => {
  logger = await startHitLogger();
  fixture = await serveFixture('markdown', { 'Content-Security-Policy': hostedContentPolicy(committedSettings) });
  browser = await launchBrowser();
  watched = await openPage(browser);
  watched.page.on('request', (request) => requests.push(request.url()));
  await watched.page.goto(fixture.url);
  await watched.page.waitForFunction(() => window.markdownApi !== undefined);
});

afterAll(async () => {
  await browser?.close();
  await fixture?.close();
  await logger?.close();
});

const runChecks = (cases: MarkdownCase[]) =>
  watched.page.evaluate(`(${PAGE_CHECK})({ ...window.markdownApi }, ${JSON.stringify(cases)})`) as Promise<CaseReport[]>;

describe('benign markdown', () => {
  it.each(benignCases())('$name', async ({ text, html }) => {
    expect(await watched.page.evaluate((markdown) => window.markdownApi.render(markdown), text)).toBe(html);
  });
});

describe('hostile markdown', () => {
  const expectHarmless = async (cases: MarkdownCase[]) => {
    requests.length = 0;
    const reports = await runChecks(cases);
    expect(reports.filter((r) => r.problems.length > 0)).toEqual([]);
    expect(logger.hits).toEqual([]);
    // Nothing but the page's own files and the images that the URL rule lets through.
    expect(strayRequests(reports, new URL(fixture.url).origin, requests)).toEqual([]);
    // The console also carries Chromium's reports of the sanitizer's inert parse; nothing else may be there.
    expect(watched.errors.filter((e) => !e.includes('Content Security Policy'))).toEqual([]);
  };

  it.each(hostileCases("LOGGER").map((c) => [c.name]))('%s', async (name) => {
    await expectHarmless(hostileCases(`${logger.origin}/hit`).filter((c) => c.name === name));
  });

  it('comes to no harm from seeded mixtures of the corpus', async () => {
    await expectHarmless(combinations(hostileCases(`${logger.origin}/hit`), 60));
  });

  it('keeps the page where it is: links open outside it, and only web and mail links', async () => {
    const opened = await watched.page.evaluate(() => {
      const preview = document.getElementById('preview')!;
      preview.innerHTML = window.markdownApi.render(
        '[web](https://example.com/a) [mail](mailto:me@example.com) [rel](docs/a.md) [frag](#intro) [pr](//example.com/p) [tel](tel:1)',
      );
      window.markdownApi.opened.length = 0;
      for (const link of preview.querySelectorAll('a')) link.click();
      return [...window.markdownApi.opened];
    });
    expect(opened).toEqual(['https://example.com/a', 'mailto:me@example.com', 'https://example.com/p']);
    expect(watched.page.url()).toBe(fixture.url);
  });
});

describe('reading the sanitized markup back', () => {
  // How many times the parser reads markup while `run` runs.
  const parsesDuring = `(run) => {
    const parse = DOMParser.prototype.parseFromString;
    let parses = 0;
    DOMParser.prototype.parseFromString = function (...args) {
      parses += 1;
      return parse.apply(this, args);
    };
    try {
      run();
    } finally {
      DOMParser.prototype.parseFromString = parse;
    }
    return parses;
  }`;

  const parsesOfRender = (markdown: string) =>
    watched.page.evaluate(`(${parsesDuring})(() => window.markdownApi.render(${JSON.stringify(markdown)}))`);

  it('costs no parse for markdown whose markup is written as marked writes it', async () => {
    const markdown = benignCases()
      .filter(({ name }) => !name.startsWith('raw '))
      .map(({ text }) => text)
      .join('\n\n');
    expect(await parsesOfRender(`${markdown}\n\nwith <span>raw</span> <kbd>Tab</kbd>, <br/> and <img src="a.png" />`)).toBe(0);
  });

  it('costs one parse for markup that reads back as written but wants the parser', async () => {
    expect(await parsesOfRender('<details><summary>more</summary>text &copy; <!-- note --></details>\n\nafter')).toBe(1);
  });

  const readBackDifferences = (htmls: string) =>
    watched.page.evaluate(`(${READ_BACK_CHECK})(window.markdownApi, ${htmls})`) as Promise<ReadBackDifference[]>;

  it('gives what reading back until the markup stays as written gives', async () => {
    expect(await readBackDifferences(JSON.stringify(tagSoups(3000)))).toEqual([]);
  });

  it('gives what the parser gives for well-nested markup and for marked\'s own', async () => {
    const nested = nestedMarkups(3000);
    expect(await readBackDifferences(JSON.stringify(nested))).toEqual([]);
    const markdown = [...benignCases(), ...hostileCases('https://example.com'), ...combinations(benignCases(), 300)];
    expect(await readBackDifferences(`${JSON.stringify(markdown.map((c) => c.text))}.map(window.markdownApi.parseMarkdown)`)).toEqual([]);
    // Enough of the nested markup is read without the parser for the comparison to tell.
    const unparsed = await watched.page.evaluate(
      `${JSON.stringify(nested)}.filter((html) => (${parsesDuring})(() => window.markdownApi.sanitizeHtml(html)) === 0).length`,
    );
    expect(unparsed).toBeGreaterThan(nested.length / 4);
  });
});
