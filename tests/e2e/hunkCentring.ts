// What the suites of the hunk navigator share: lines long enough to wrap in half of the diff, and
// where a row has come to rest in the rows area.

/** Line i of a file whose lines wrap, more or less often from line to line; `word` ends it. */
export function wrappingLine(i: number, word = 'words'): string {
  return `line ${i + 1}: ${'some ordinary prose that goes on and on past the edge of the cell, '.repeat(1 + (i % 4))}with its ${word}`;
}

export interface RowPlacement {
  /** The middle of the rows area's inner height and the row's edges, in the page's pixels. */
  centre: number;
  top: number;
  bottom: number;
}

/**
 * Runs in the page: where the row with the `data-hunk-row` index is once it is drawn and neither the
 * scrolling nor the row has moved for twenty frames and half a second. Self-contained, so drivers can send its text.
 */
export function whenRowStill(row: number): Promise<RowPlacement> {
  return new Promise((resolve) => {
    const area = document.querySelector('.tv-diff-rows') as HTMLElement;
    let last = '';
    let still = 0;
    let since = performance.now();
    const tick = () => {
      const element = document.querySelector(`[data-hunk-row="${row}"]`) as HTMLElement;
      const place = element.getBoundingClientRect();
      const now = [area.scrollTop, place.top, place.bottom].join();
      // A row not drawn yet stands in at one line's height: it has not come to rest.
      if (now !== last || element.classList.contains('tv-diff-pending')) {
        last = now;
        still = 0;
        since = performance.now();
      } else {
        still += 1;
      }
      if (still < 20 || performance.now() - since < 500) {
        requestAnimationFrame(tick);
        return;
      }
      const box = area.getBoundingClientRect();
      resolve({ centre: box.top + area.clientTop + area.clientHeight / 2, top: place.top, bottom: place.bottom });
    };
    requestAnimationFrame(tick);
  });
}
