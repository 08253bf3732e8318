// The word diff inside a changed pair of lines: both lines cut into words, blanks and single
// characters, matched by their longest common subsequence.
import { alignTexts } from './lcs';

export type DiffSegmentKind = 'equal' | 'removed' | 'added';

export interface DiffSegment {
  kind: DiffSegmentKind;
  text: string;
}

/**
 * Work one pair of lines may spend on its word matching; the view diffs every changed pair it
 * shows, so beyond this (very long lines, such as minified code) only the common start and end match.
 */
const WORD_ALIGN_BUDGET = 2_000_000;

// No `u` flag: a character outside the Basic Multilingual Plane is two tokens, one per code unit.
const DIFF_TOKEN = /[A-Za-z0-9_$]+|\s+|[^\sA-Za-z0-9_$]/g;

/** Runs of ASCII word characters, runs of white space, and every other character alone. */
export function tokenizeForDiff(line: string): string[] {
  return line.match(DIFF_TOKEN) ?? [];
}

function append(segments: DiffSegment[], kind: DiffSegmentKind, text: string): void {
  const last = segments[segments.length - 1];
  if (last && last.kind === kind) last.text += text;
  else segments.push({ kind, text });
}

/** The old line as "equal" and "removed" segments and the new line as "equal" and "added" ones. */
export function diffTokens(oldLine: string, newLine: string): { old: DiffSegment[]; new: DiffSegment[] } {
  const olds = tokenizeForDiff(oldLine);
  const news = tokenizeForDiff(newLine);
  const { partner } = alignTexts(olds, news, WORD_ALIGN_BUDGET);
  const oldSegments: DiffSegment[] = [];
  const newSegments: DiffSegment[] = [];
  let j = 0;
  olds.forEach((token, i) => {
    const k = partner[i];
    if (k < 0) {
      append(oldSegments, 'removed', token);
      return;
    }
    while (j < k) append(newSegments, 'added', news[j++]);
    append(oldSegments, 'equal', token);
    append(newSegments, 'equal', news[k]);
    j = k + 1;
  });
  while (j < news.length) append(newSegments, 'added', news[j++]);
  return { old: oldSegments, new: newSegments };
}
