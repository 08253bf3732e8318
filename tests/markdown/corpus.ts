// The markdown corpora of the renderer's tests, read from the text files beside this one, and the
// in-page check that the browser suites run over them.
import { readFileSync } from 'node:fs';
import { seededRandom } from '../seededRandom';

export interface MarkdownCase {
  name: string;
  text: string;
}

export interface BenignCase extends MarkdownCase {
  html: string;
}

const here = (name: string) => new URL(`./${name}`, import.meta.url);

/** Sections of a corpus file: a line "=== name" starts each; lines before the first are comments. */
function readSections(file: string): MarkdownCase[] {
  const cases: MarkdownCase[] = [];
  for (const line of readFileSync(here(file), 'utf8').split('\n')) {
    if (line.startsWith('=== ')) cases.push({ name: line.slice(4), text: '' });
    else if (cases.length > 0) cases[cases.length - 1].text += `${line}\n`;
  }
  return cases.map(({ name, text }) => ({ name, text: text.replace(/\n$/, '') }));
}

export function benignCases(): BenignCase[] {
  return readSections('benign.txt').map(({ name, text }) => {
    const [markdown, html] = text.split(/^--- html\n?/m);
    return { name, text: markdown.replace(/\n$/, ''), html: html.replace(/\n$/, '') };
  });
}

/** The hostile corpus, with LOGGER pointing at `logger`. */
export function hostileCases(logger: string): MarkdownCase[] {
  return readSections('hostile.txt').map(({ name, text }) => ({ name, text: text.replaceAll('LOGGER', logger) }));
}

// Pieces that change what the parser does with what follows them.
const GLUE = [
  '', '\n', '\n\n', '> ', '- ', '1. ', '    ', '<table><tr><td>', '</td></tr></table>', '<noscript>', '</noscript>',
  '<template>', '<svg>', '</svg>', '<math><mtext>', '</math>', '<!--', '-->', '<textarea>', '<title>', '<style>',
  '<pre>', '<a href="', '">', '`', '```\n', '[', '](', ')', '<![CDATA[', ']]>', '<select>', '<p title="',
];

/** Seeded mixtures of the corpus's lines and the glue, the same on every run. */
export function combinations(cases: MarkdownCase[], count: number, seed = 0x7a11): MarkdownCase[] {
  const next = seededRandom(seed);
  const lines = cases.flatMap((c) => c.text.split('\n')).filter((line) => line.trim() !== '');
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)];
  return Array.from({ length: count }, (_, i) => {
    let text = '';
    for (let n = 2 + Math.floor(next() * 6); n > 0; n--) text += pick(GLUE) + pick(lines);
    return { name: `combination ${i + 1}`, text };
  });
}

// Markup that the HTML parser rearranges, unwrapped elements, dropped ones, and text the parser
// reads otherwise than it is written.
const SOUP = [
  '<p>', '</p>', '<a href="x">', '</a>', '<a title="&#13;">', '<table>', '</table>', '<thead>', '<tbody>', '<tr>', '</tr>',
  '<td>', '</td>', '<th>', '<caption>', '<col>', '<ul>', '</ul>', '<ol>', '<li>', '</li>', '<dl><dt>', '<dd>', '<h1>', '</h1>',
  '<h2>', '<b>', '</b>', '<i>', '<em>', '</em>', '<strong>', '<code>', '<del>', '<s>', '<font>', '<nobr>', '<pre>', '</pre>',
  '<listing>', '<blockquote>', '</blockquote>', '<hr>', '<br>', '<img src="a.png">', '<img src="javascript:x">', '<image>',
  '<input type="checkbox">', '<input>', '<span>', '</span>', '<div>', '</div>', '<center>', '<form>', '</form>', '<button>',
  '<select>', '<option>', '<textarea>', '</textarea>', '<template>', '</template>', '<svg><p>', '</svg>', '<math>',
  '<noscript>', '<script>x</script>', '<style>s</style>', '<title>t</title>', '<!-- c -->', '<html>', '<head>', '<body>',
  '<frameset>', '<plaintext>', 'text', ' ', ' \t', '\n', '\r', '&#13;', '&#0;', '\u00a0',
];

/** Seeded runs of parser-rearranged markup, the same on every run. */
export function tagSoups(count: number, seed = 0x50a9): string[] {
  const next = seededRandom(seed);
  return Array.from({ length: count }, () => {
    let html = '';
    for (let n = 1 + Math.floor(next() * 14); n > 0; n--) html += SOUP[Math.floor(next() * SOUP.length)];
    return html;
  });
}

/** Source of the async function (api, cases) that checks the cases inside the page. */
export const PAGE_CHECK = readFileSync(here('pageCheck.js'), 'utf8');

/** Source of the function (api, htmls) that answers the markup the sanitizer reads back otherwise than it stays. */
export const READ_BACK_CHECK = readFileSync(here('readBackCheck.js'), 'utf8');

/** One of the sanitizer's outcomes that differs from the markup's stable reading. */
export interface ReadBackDifference {
  html: string;
  sanitized: string;
  stable: string;
}

export interface CaseReport {
  name: string;
  problems: string[];
  /** Resolved sources of the images that the outputs keep. */
  images: string[];
  /** What the page fetched while the case ran, as its resource timing saw it. */
  requests: string[];
  threw?: string;
}

/** Requests of the reports that went neither to `ownOrigin` nor to an image the outputs kept. */
export function strayRequests(reports: CaseReport[], ownOrigin: string, seen: string[] = []): string[] {
  const images = new Set(reports.flatMap((r) => r.images));
  return [...seen, ...reports.flatMap((r) => r.requests)].filter((url) => new URL(url).origin !== ownOrigin && !images.has(url));
}
