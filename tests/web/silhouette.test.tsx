import { describe, expect, it } from 'vitest';
import { CodeSilhouette } from '../../web/editor/CodeSilhouette';
import { fnv1a32, silhouetteRows } from '../../web/editor/silhouette';
import { mount, unmount } from './freshApp';

describe('fnv1a32', () => {
  it.each([
    ['', 2166136261],
    ['abc', 440920331],
    // One UTF-16 unit, not its UTF-8 bytes: differs from the byte-wise hash of "é".
    ['é', Math.imul(2166136261 ^ 0xe9, 16777619) >>> 0],
  ])('hashes %j to %i', (text, hash) => {
    expect(fnv1a32(text)).toBe(hash);
  });
});

describe('silhouetteRows', () => {
  it('draws bars from the text and number of each line, and one faint bar for a blank line', () => {
    expect(silhouetteRows(['import x', '', 'fn main() {}'], 2)).toEqual([
      [
        { w: 8, color: 'var(--syn-str)', op: 0.55 },
        { w: 9, color: 'var(--syn-fn)', op: 0.55 },
      ],
      [{ w: 6, color: 'var(--dim)', op: 0.4 }],
      [{ w: 31, color: 'var(--syn-prop)', op: 0.7 }],
    ]);
  });

  it('never lets a row grow past 44 px, counting 3 px between bars, but always keeps its first bar', () => {
    const lines = Array.from({ length: 400 }, (_, i) => `line ${i} ${'x'.repeat(i % 7)}`);
    for (const row of silhouetteRows(lines, 8)) {
      expect(row.length).toBeGreaterThan(0);
      const used = row.reduce((sum, bar) => sum + bar.w, 0) + 3 * (row.length - 1);
      expect(row.length === 1 || used <= 44).toBe(true);
    }
  });

  it('treats a line of white space as blank', () => {
    expect(silhouetteRows([' \t '], 0)).toEqual([[{ w: 6, color: 'var(--dim)', op: 0.4 }]]);
  });
});

describe('CodeSilhouette', () => {
  const rows = (host: HTMLElement) => [...host.querySelectorAll('.tv-silhouette-row')];

  it.each([
    ['100 lines', Array.from({ length: 100 }, (_, i) => `const v${i} = ${i};`).join('\n'), 60, 8],
    ['three lines', 'a\nb\nc', 3, 2],
    ['an empty document', '', 1, 0],
  ])('draws rows for %s, the ninth or the last one highlighted', async (_, doc, count, highlighted) => {
    const host = await mount(<CodeSilhouette doc={doc} />);
    expect(host.querySelector('.tv-silhouette')?.getAttribute('aria-hidden')).toBe('true');
    expect(rows(host)).toHaveLength(count);
    const strong = rows(host).map((row) => [...row.querySelectorAll<HTMLElement>('span')].some((bar) => bar.style.opacity === '0.7'));
    expect(strong.indexOf(true)).toBe(doc === '' ? -1 : highlighted);
    await unmount();
  });
});
