// The declarations of a text (functions, classes, types, headings), found with one regular
// expression per language, for the summaries of the version history.
import type { LanguageId } from '../editor/languages';

export const MAX_SYMBOL_SCAN_CHARS = 200000;
export const MAX_SYMBOLS = 50;

// White space that is not a line break. The patterns' leading indentation and the blanks
// between modifiers use it, so a match starts on the line of its declaration: a run of white
// space that two repetitions (or the repetition and every line start) could share would make
// the scan's time grow with a power of the run's length.
const BLANK = String.raw`[^\S\n\r\u2028\u2029]`;
const INDENT = `^${BLANK}*`;
const C_MODIFIERS = `(?:(?:public|private|protected|internal|static|final|abstract|sealed)${BLANK}+)*`;

const C_FAMILY = String.raw`${INDENT}${C_MODIFIERS}(?:class|interface|enum|struct)\s+([A-Za-z0-9_]+)`;
const SCRIPT = String.raw`${INDENT}(?:export\s+)?(?:default\s+)?(?:async\s+)?(?:function\*?\s+([A-Za-z0-9_$]+)|class\s+([A-Za-z0-9_$]+)|(?:const|let|var)\s+([A-Za-z0-9_$]+)\s*=\s*(?:async\s*)?(?:\([^)]*\)|[A-Za-z0-9_$]+)\s*=>)`;

const PATTERNS: Partial<Record<LanguageId, string>> = {
  javascript: SCRIPT,
  typescript: SCRIPT,
  python: String.raw`${INDENT}(?:async\s+)?def\s+([A-Za-z0-9_]+)|${INDENT}class\s+([A-Za-z0-9_]+)`,
  // The blanks after the hashes keep a lone "#" line from taking the next line as its text.
  // The text grows by a run of blanks and one other character at a time, so that a long run
  // of blanks inside it is not tried again as the heading's end at each of its blanks.
  markdown: String.raw`^#{1,6}${BLANK}+((?:${BLANK}*\S)+?)\s*#*$`,
  go: String.raw`${INDENT}func\s+(?:\([^)]*\)\s*)?([A-Za-z0-9_]+)|${INDENT}type\s+([A-Za-z0-9_]+)`,
  rust: String.raw`${INDENT}(?:pub\s+)?(?:async\s+)?fn\s+([A-Za-z0-9_]+)|${INDENT}(?:pub\s+)?(?:struct|enum|trait)\s+([A-Za-z0-9_]+)`,
  ruby: String.raw`${INDENT}(?:def\s+([A-Za-z0-9_?!]+)|class\s+([A-Za-z0-9_:]+)|module\s+([A-Za-z0-9_:]+))`,
  java: C_FAMILY,
  csharp: C_FAMILY,
  cpp: C_FAMILY,
  c: C_FAMILY,
};

/** The declaration pattern of a language (flags g and m), or null when it has none. */
export function symbolPattern(lang: LanguageId): RegExp | null {
  const source = PATTERNS[lang];
  return source === undefined ? null : new RegExp(source, 'gm');
}

/** Distinct declaration names in order of first appearance, at most `MAX_SYMBOLS`. */
export function extractSymbols(text: string, lang: LanguageId): string[] {
  const pattern = symbolPattern(lang);
  if (!pattern) return [];
  const names = new Set<string>();
  try {
    for (const match of text.slice(0, MAX_SYMBOL_SCAN_CHARS).matchAll(pattern)) {
      const name = (match[1] ?? match[2] ?? match[3])?.trim();
      if (name) names.add(name);
      if (names.size >= MAX_SYMBOLS) break;
    }
  } catch {
    return [];
  }
  return [...names];
}
