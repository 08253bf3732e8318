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

// Start tags as marked and hand-written HTML in markdown write them, with attributes the
// sanitizer keeps, drops or judges; the void ones have no end tag.
const NESTED_TAGS = [
  '<p>', '<h1>', '<h3>', '<strong>', '<em>', '<b>', '<i>', '<del>', '<s>', '<code>', '<code class="language-ts">', '<pre>',
  '<blockquote>', '<ul>', '<ol start="3">', '<li>', '<table>', '<thead>', '<tbody>', '<tr>', '<th align="left">', '<td>',
  '<a href="https://example.com/?a=1&amp;b=2" title="&quot;t&#39;">', '<a href="javascript:x">', '<a href="#intro">',
  '<span>', '<span title="x">', '<div>', '<div align="center">', '<sup>', '<kbd>', '<q>',
];
const NESTED_VOIDS = [
  '<br>', '<br/>', '<hr>', '<img src="a.png" alt="x &lt; y">', '<img src="javascript:x" alt="a">', '<img src="a.png" />',
  '<input checked="" disabled="" type="checkbox">', '<input type="text">', '<input>',
];
const NESTED_TEXTS = ['text', ' ', '\n', '\n\n', ' x ', '&amp;', '&lt;b&gt;', '&quot;q&#39;', '\t', '\u00a0', 'a > b'];

// Markup just inside and just outside what the sanitizer reads without the parser.
const NESTED_EDGES = [
  '<pre>\nx</pre>', '<pre>\n\nx</pre>', '<pre><span>\nx</span></pre>', '<pre><code>\nx</code></pre>', '<p><div>a</div></p>',
  '<div><p>a</p></div>', '<li><div><li>b</li></div></li>', '<h1><span><h2>x</h2></span></h1>', '<h1><h2>x</h2></h1>',
  '<a href="x"><span><a href="y">z</a></span></a>', '<table><span>x</span></table>', '<table>x<tbody></tbody></table>',
  '<table> <tbody>\n<tr><td>x</td></tr></tbody></table>', '<table><tr><td>x</td></tr></table>', ' <p>lead</p>',
  '<span> lead</span>', '\ufeff<p>x</p>', '<p>a &copy; b</p>', '<p>a & b</p>', '<p title="&#13;">x</p>', '<a href="x&#10;y">l</a>',
  '<span/>x', '<p>unclosed', '</p>', '<p>x</P>', '<P>x</P>', '<a HREF="x">l</a>', '<a href=x>l</a>', '<a href="a" href="b">l</a>',
  '<a title="t"href="h">l</a>', '<input type="CHECKBOX" checked>', '<img alt="no src">', '<p>a\r\nb</p>', '<p>a\0b</p>',
];

/** Seeded well-nested markup, every element closed, and the edge cases: what the sanitizer may read without the parser. */
export function nestedMarkups(count: number, seed = 0x4e57): string[] {
  const next = seededRandom(seed);
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)];
  const content = (depth: number): string => {
    let html = '';
    for (let n = Math.floor(next() * 4); n > 0; n--) {
      const roll = next();
      if (roll < 0.35) html += pick(NESTED_TEXTS);
      else if (roll < 0.5) html += pick(NESTED_VOIDS);
      else if (depth < 5) {
        const start = pick(NESTED_TAGS);
        html += `${start}${content(depth + 1)}</${start.slice(1).split(/[ >]/)[0]}>`;
      }
    }
    return html;
  };
  return [...NESTED_EDGES, ...Array.from({ length: count }, () => content(0))];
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
