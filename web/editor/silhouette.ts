// The bars of the code silhouette: widths and colours from a hash of each line, so the column
// follows the text without showing it.
import type { Text } from '@codemirror/state';

export const SILHOUETTE_MAX_LINES = 60;
export const SILHOUETTE_COLORS = [
  'var(--syn-kw)',
  'var(--syn-fn)',
  'var(--syn-str)',
  'var(--syn-type)',
  'var(--syn-num)',
  'var(--syn-prop)',
] as const;

export interface SilhouetteBar {
  /** Width in px. */
  w: number;
  color: string;
  op: number;
}

/** The lines of `doc` the column draws, so an edit further down leaves them as they are. */
export function silhouetteText(doc: Text): string {
  return doc.sliceString(0, doc.line(Math.min(doc.lines, SILHOUETTE_MAX_LINES)).to);
}

const ROW_WIDTH = 44;
const BAR_GAP = 3;

/** FNV-1a, 32 bits, over UTF-16 code units. */
export function fnv1a32(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619);
  }
  return hash >>> 0;
}

export function silhouetteRows(lines: readonly string[], highlighted: number): SilhouetteBar[][] {
  return lines.map((line, i) => {
    if (line.trim() === '') return [{ w: 6, color: 'var(--dim)', op: 0.4 }];
    const key = `${line}${i}`;
    const wanted = 1 + (fnv1a32(key) % 3);
    const bars: SilhouetteBar[] = [];
    let used = 0;
    for (let h = 0; h < wanted; h++) {
      const u = fnv1a32(`${key}:${h}`);
      const w = 6 + (u % 26);
      if (used + w > ROW_WIDTH) break;
      used += w + BAR_GAP;
      bars.push({ w, color: SILHOUETTE_COLORS[u % 6], op: i === highlighted ? 0.7 : 0.55 });
    }
    return bars;
  });
}
