import type { LanguageId } from './languages';

/** Anything that can judge a line; a regular expression is one. */
interface LineTest {
  test(line: string): boolean;
}

/** A test tried on the trimmed line before the caret, and the snippet it suggests. */
type KeywordRule = readonly [matcher: LineTest, completion: string];

const PYTHON_CONDITION_END = /[\w)\]'"]$/;
const PYTHON_CONDITION = /\b(?:if|elif|while|for|with)\b.*[^:]$/;
const PYTHON_DEF_HEADER = /\bdef\s+\w+\([^)]*\)$/;

/**
 * A header holds no ")" but its last, so only the text after the line's previous ")" can match;
 * testing just that tail keeps a line full of open headers from backtracking over and over.
 */
const pythonDefHeader: LineTest = {
  test: (line) => PYTHON_DEF_HEADER.test(line.slice(line.lastIndexOf(')', line.length - 2) + 1)),
};

const C_STYLE_RULES: readonly KeywordRule[] = [
  [/\bfunction$/, ' name() {}'],
  [/\bfunction\s+\w+$/, '() {}'],
  [/=>\s*$/, ' {}'],
  [/\b(?:if|while|for)$/, ' () {}'],
  [/\belse$/, ' {}'],
  [/\b(?:const|let|var)\s+\w+$/, ' = '],
  [/\breturn$/, ' '],
  [/\bconsole\.$/, 'log()'],
];

/** Per language, in the order they are tried; the first match wins. */
export const KEYWORD_RULES: Partial<Record<LanguageId, readonly KeywordRule[]>> = {
  javascript: C_STYLE_RULES,
  typescript: C_STYLE_RULES,
  python: [
    [/\bdef$/, ' name():'],
    [pythonDefHeader, ':'],
    [/\bclass\s+\w+$/, ':'],
    // Only a condition that ends in a name, a literal or a closing bracket gets its colon. The
    // cheap end test goes first so a long line that fails it never reaches the backtracking one.
    [{ test: (line) => PYTHON_CONDITION_END.test(line) && PYTHON_CONDITION.test(line) }, ':'],
    [/\belse$/, ':'],
    [/\btry$/, ':'],
    [/\breturn$/, ' '],
  ],
  sql: [
    [/\b(?:SELECT|FROM)$/i, ' '],
    [/\bINSERT$/i, ' INTO '],
    [/\bDELETE$/i, ' FROM '],
    [/\bUPDATE\s+\w+$/i, ' SET '],
  ],
  rust: [
    [/\bfn$/, ' name() {}'],
    [/\blet$/, ' '],
    [/\bif$/, ' {}'],
  ],
  go: [
    [/\bfunc$/, ' name() {}'],
    [/\b(?:if|for)$/, ' {}'],
  ],
};
