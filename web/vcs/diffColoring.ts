// The light keyword colouring of diff lines and the word-diff emphasis drawn over it. The same
// rules colour every line of every file: strings, comments and the language play no part.
import type { DiffSegment } from './wordDiff';

export type DiffColor = 'var(--syn-kw)' | 'var(--syn-type)' | 'var(--syn-num)' | 'var(--syn-fn)';

export interface ColoredToken {
  text: string;
  /** Absent: the row's text colour. */
  color?: DiffColor;
}

export interface StyledSpan {
  text: string;
  color?: DiffColor;
  strong: boolean;
  /** A strong span's background, the colour the caller gave; drawn with 2 px corners. */
  background?: string;
}

export const DIFF_KEYWORDS: ReadonlySet<string> = new Set([
  'export', 'function', 'async', 'await', 'const', 'let', 'var', 'return', 'if',
  'else', 'for', 'while', 'new', 'class', 'import', 'from', 'type',
]);

export const DIFF_TYPE_WORDS: ReadonlySet<string> = new Set(['Buffer', 'string', 'number', 'boolean', 'void', 'any']);

const COLOR_TOKEN = /[A-Za-z_$][\w$]*|\s+|[^\sA-Za-z_$]/g;
const IDENTIFIER = /^[A-Za-z_$]/;
const DIGIT = /^[0-9]/;
const BLANK = /^\s/;

function colorOf(tokens: readonly string[], index: number): DiffColor | undefined {
  const token = tokens[index];
  if (DIFF_KEYWORDS.has(token)) return 'var(--syn-kw)';
  if (DIFF_TYPE_WORDS.has(token)) return 'var(--syn-type)';
  if (DIGIT.test(token)) return 'var(--syn-num)';
  if (!IDENTIFIER.test(token)) return undefined;
  let next = index + 1;
  while (next < tokens.length && BLANK.test(tokens[next])) next += 1;
  return tokens[next] === '(' ? 'var(--syn-fn)' : undefined;
}

/** The line cut into identifiers, blank runs and single characters, each with its colour. */
export function colorizeLine(line: string): ColoredToken[] {
  const tokens = line.match(COLOR_TOKEN) ?? [];
  return tokens.map((text, index) => {
    const color = colorOf(tokens, index);
    return color ? { text, color } : { text };
  });
}

/** The coloured tokens of a line, cut where the word diff's emphasis starts or ends. */
export function emphasisSpans(line: string, segments: readonly DiffSegment[], strongColor: string): StyledSpan[] {
  const strong = new Uint8Array(line.length);
  let offset = 0;
  for (const segment of segments) {
    const end = Math.min(offset + segment.text.length, line.length);
    if (segment.kind !== 'equal') strong.fill(1, Math.min(offset, line.length), end);
    offset += segment.text.length;
  }
  const spans: StyledSpan[] = [];
  let at = 0;
  for (const token of colorizeLine(line)) {
    let runStart = 0;
    for (let c = 1; c <= token.text.length; c += 1) {
      if (c < token.text.length && strong[at + c] === strong[at + runStart]) continue;
      const isStrong = strong[at + runStart] === 1;
      const span: StyledSpan = { text: token.text.slice(runStart, c), strong: isStrong };
      if (token.color) span.color = token.color;
      if (isStrong) span.background = strongColor;
      spans.push(span);
      runStart = c;
    }
    at += token.text.length;
  }
  return spans;
}
