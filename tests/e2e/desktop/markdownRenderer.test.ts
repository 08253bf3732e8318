// The markdown renderer in WebKitGTK, on the page that the shell serves with its own
// content-security policy: the benign table of exact HTML, and the hostile corpus, which must come
// out harmless without the policy having to stop anything.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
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
import { useHost } from './webdriver';

let logger: Awaited<ReturnType<typeof startHitLogger>>;
beforeAll(async () => {
  logger = await startHitLogger();
});
afterAll(() => logger?.close());

// The renderer's chunk, found in the interface's own script and imported as the pane imports it.
const IMPORT_RENDERER = `
  const script = document.querySelector('script[type=module][src]').src;
  const renderer = fetch(script).then((r) => r.text()).then((text) => {
    const name = text.match(/MarkdownRenderer-[\\w-]+\\.js/);
    if (!name) throw new Error('no renderer chunk in ' + script);
    return import(new URL(name[0], script).href);
  });`;

describe('the renderer in the desktop window', () => {
  const host = useHost();
  const session = () => host().session;

  const runChecks = (cases: MarkdownCase[]) =>
    session().executeAsync<CaseReport[] | { error: string }>(
      `const done = arguments[arguments.length - 1];
       ${IMPORT_RENDERER}
       renderer.then((m) => (${PAGE_CHECK})({ ...m, linkHandler: (e) => e.preventDefault() }, arguments[0]))
         .then(done, (e) => done({ error: String(e) }));`,
      [cases],
    );

  const expectHarmless = async (cases: MarkdownCase[]) => {
    const reports = await runChecks(cases);
    if (!Array.isArray(reports)) throw new Error(reports.error);
    expect(reports.filter((r) => r.problems.length > 0)).toEqual([]);
    expect(logger.hits).toEqual([]);
    expect(strayRequests(reports, 'app://localhost')).toEqual([]);
  };

  it('gives the exact HTML for benign markdown', async () => {
    const cases = benignCases();
    const rendered = await session().executeAsync<string[]>(
      `const done = arguments[arguments.length - 1];
       ${IMPORT_RENDERER}
       renderer.then((m) => done(arguments[0].map((c) => m.render(c.text))), (e) => done([String(e)]));`,
      [cases],
    );
    expect(rendered).toEqual(cases.map((c) => c.html));
  });

  it('comes to no harm from the hostile corpus', async () => {
    await expectHarmless(hostileCases(`${logger.origin}/hit`));
  });

  it('comes to no harm from seeded mixtures of the corpus', async () => {
    await expectHarmless(combinations(hostileCases(`${logger.origin}/hit`), 60));
  });

  it('gives what reading the markup back until it stays as written gives', async () => {
    const differing = await session().executeAsync<ReadBackDifference[] | string>(
      `const done = arguments[arguments.length - 1];
       ${IMPORT_RENDERER}
       renderer.then((m) => done((${READ_BACK_CHECK})(m, arguments[0])), (e) => done(String(e)));`,
      [tagSoups(3000)],
    );
    expect(differing).toEqual([]);
  });

  it('keeps the document whatever its elements are named, however often it runs', async () => {
    const outputs = await session().executeAsync<string[] | string>(
      `const done = arguments[arguments.length - 1];
       ${IMPORT_RENDERER}
       renderer.then((m) => done([...new Set(Array.from({ length: 3000 }, () => m.sanitizeHtml(arguments[0])))]), (e) => done(String(e)));`,
      ['<form name="body"><input name="innerHTML"></form><img name="body" src="a.png"><p>after</p>'],
    );
    expect(outputs).toEqual(['<img src="a.png"><p>after</p>']);
  });

  it('gives what the parser gives for well-nested markup and for marked\'s own', async () => {
    const markdown = [...benignCases(), ...hostileCases('https://example.com'), ...combinations(benignCases(), 300)];
    const differing = await session().executeAsync<ReadBackDifference[] | string>(
      `const done = arguments[arguments.length - 1];
       ${IMPORT_RENDERER}
       renderer.then((m) => done((${READ_BACK_CHECK})(m, [...arguments[0], ...arguments[1].map(m.parseMarkdown)])), (e) => done(String(e)));`,
      [nestedMarkups(3000), markdown.map((c) => c.text)],
    );
    expect(differing).toEqual([]);
  });
});
