// The declaration patterns with `\s` for every white space, leading and between modifiers: the
// reference that the line-bound patterns must agree with on ordinary texts, and the comparison
// in the benchmarks.
import type { LanguageId } from '../../web/editor/languages';

const C_PLAIN = String.raw`^\s*(?:public|private|protected|internal|static|final|abstract|sealed|\s)*(?:class|interface|enum|struct)\s+([A-Za-z0-9_]+)`;
const SCRIPT_PLAIN = String.raw`^\s*(?:export\s+)?(?:default\s+)?(?:async\s+)?(?:function\*?\s+([A-Za-z0-9_$]+)|class\s+([A-Za-z0-9_$]+)|(?:const|let|var)\s+([A-Za-z0-9_$]+)\s*=\s*(?:async\s*)?(?:\([^)]*\)|[A-Za-z0-9_$]+)\s*=>)`;

export const PLAIN: [LanguageId, string][] = [
  ['javascript', SCRIPT_PLAIN],
  ['typescript', SCRIPT_PLAIN],
  ['python', String.raw`^\s*(?:async\s+)?def\s+([A-Za-z0-9_]+)|^\s*class\s+([A-Za-z0-9_]+)`],
  ['markdown', String.raw`^#{1,6}\s+(.+?)\s*#*$`],
  ['go', String.raw`^\s*func\s+(?:\([^)]*\)\s*)?([A-Za-z0-9_]+)|^\s*type\s+([A-Za-z0-9_]+)`],
  ['rust', String.raw`^\s*(?:pub\s+)?(?:async\s+)?fn\s+([A-Za-z0-9_]+)|^\s*(?:pub\s+)?(?:struct|enum|trait)\s+([A-Za-z0-9_]+)`],
  ['java', C_PLAIN],
  ['csharp', C_PLAIN],
  ['cpp', C_PLAIN],
  ['c', C_PLAIN],
  ['ruby', String.raw`^\s*(?:def\s+([A-Za-z0-9_?!]+)|class\s+([A-Za-z0-9_:]+)|module\s+([A-Za-z0-9_:]+))`],
];

