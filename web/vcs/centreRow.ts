// Brings a diff row to the middle of the rows area. The rows are drawn lazily, so the target
// moves while the scroll brings blocks into view and they are drawn: once the scroll has ended and
// the blocks near the visible part are drawn, the row is centred again, until it stays put. The
// first scroll is smooth; the corrections jump, so they bring into view only the blocks around the
// row, and each one moves the row less than the one before.
import { undrawnNear } from './DiffLines';

/** How far from the middle a row still counts as centred, in px. */
const TOLERANCE = 1;
/** Frames the row must stay centred, with nothing near left to draw, before the following ends. */
const STILL_FRAMES = 3;
/** Frames without any scrolling after which a smooth scroll counts as ended short of its aim. */
const STALL_FRAMES = 10;
/** Frames after which the following ends in any case. */
const MAX_FRAMES = 600;
/** The user's own scrolling ends the following. */
const USER_INPUT = ['wheel', 'touchstart', 'pointerdown', 'keydown'] as const;

/** The scroll offset that puts the row's middle at the area's middle, as far as the area can scroll. */
function centredTop(area: HTMLElement, row: HTMLElement): number {
  const box = area.getBoundingClientRect();
  const place = row.getBoundingClientRect();
  const offset = place.top + place.height / 2 - (box.top + area.clientTop + area.clientHeight / 2);
  return Math.max(0, Math.min(area.scrollTop + offset, area.scrollHeight - area.clientHeight));
}

/** Follows the row with the `data-hunk-row` index until it is centred; answers a function that stops it. */
export function centreRow(area: HTMLElement, index: number): () => void {
  const find = () => area.querySelector<HTMLElement>(`[data-hunk-row="${index}"]`);
  const first = find();
  let handle = 0;
  const stop = () => {
    cancelAnimationFrame(handle);
    for (const type of USER_INPUT) area.removeEventListener(type, stop);
  };
  if (!first) return stop;

  let frame = 0;
  let still = 0;
  let unmoved = 0;
  let lastTop = area.scrollTop;
  let gliding = true;
  const aimed = centredTop(area, first);

  const tick = () => {
    const row = find();
    if (!row || ++frame > MAX_FRAMES) return stop();
    const top = area.scrollTop;
    unmoved = Math.abs(top - lastTop) < 0.5 ? unmoved + 1 : 0;
    lastTop = top;
    if (gliding) gliding = Math.abs(top - aimed) > TOLERANCE && unmoved < STALL_FRAMES;
    if (!gliding) {
      const aim = centredTop(area, row);
      if (undrawnNear(area)) still = 0;
      else if (Math.abs(aim - top) > TOLERANCE) {
        still = 0;
        area.scrollTop = aim;
      } else if (++still >= STILL_FRAMES) return stop();
    }
    handle = requestAnimationFrame(tick);
  };

  for (const type of USER_INPUT) area.addEventListener(type, stop, { passive: true });
  first.scrollIntoView({ block: 'center', behavior: 'smooth' });
  handle = requestAnimationFrame(tick);
  return stop;
}
