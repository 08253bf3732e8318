// Presses and keys sent through the X server to the host's window, and the page's own log of
// them. The web process takes keys and mouse events from queues of their own, so a key typed just
// after a press may reach the page before it; the page's order, logged as it receives them, says
// which file each key belongs to.
import { execFileSync } from 'node:child_process';
import type { Session } from './webdriver';
import { hostWindow } from './windowManager';

export type Logged = { press: string | null; button: number } | { key: string };

export const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 30_000 });

/**
 * Starts the page's log of presses and keys, before any handler of its own sees them; `pressed`
 * is a script expression naming what the press at `e.target` is on. Answers where the page's
 * origin lies on the screen, found by moving the pointer over the activated window.
 */
export async function logPressesAndKeys(session: Session, pressed: string): Promise<[number, number]> {
  await session.execute(`
    window.__log = [];
    addEventListener('mousedown', (e) => __log.push({ press: ${pressed}, button: e.button }), true);
    addEventListener('keydown', (e) => __log.push({ key: e.key }), true);
    addEventListener('mousemove', (e) => (window.__pointer = [e.clientX, e.clientY]), true);`);
  const windowId = await hostWindow();
  xdotool('windowactivate', '--sync', windowId);
  const geometry = Object.fromEntries(
    xdotool('getwindowgeometry', '--shell', windowId)
      .trim()
      .split('\n')
      .map((line) => line.split('=')),
  );
  const probe = [Number(geometry.X) + Math.round(Number(geometry.WIDTH) / 2), Number(geometry.Y) + Math.round(Number(geometry.HEIGHT) / 2)];
  xdotool('mousemove', String(probe[0]), String(probe[1]));
  const [clientX, clientY] = await session.waitFor<[number, number]>('return window.__pointer', 'the pointer over the page');
  return [probe[0] - Math.round(clientX), probe[1] - Math.round(clientY)];
}

/**
 * Moves the pointer to the middle of the element that `find` (a script answering it) answers, as
 * the page sees it, scrolled into view first.
 */
export async function pointTo(session: Session, origin: [number, number], find: string, args: unknown[] = []): Promise<void> {
  const [x, y] = await session.execute<[number, number]>(
    `const element = (() => { ${find} })();
     element.scrollIntoView({ block: 'nearest' });
     const r = element.getBoundingClientRect();
     return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
    args,
  );
  xdotool('mousemove', String(origin[0] + x), String(origin[1] + y));
  await session.waitFor(`return window.__pointer.map(Math.round).join() === '${x},${y}'`, 'the pointer in place');
}

/** Presses `button` and types `word` at once, in one run, and waits for the page to have logged them. */
export async function pressAndType(session: Session, button: number, word: string): Promise<void> {
  const before = await session.execute<number>('return window.__log.length');
  xdotool('click', '--delay', '0', String(button), 'type', '--delay', '5', word);
  await session.waitFor(`return window.__log.length === ${before + word.length + 1}`, `the press and the keys of ${word}`);
}

/**
 * What each file holds once every key has reached the file the page's order gives it: the file of
 * the last primary press before the key, or the one shown before the first. A file shown anew
 * gets a new editor with the caret at the start, so each stretch of keys in it goes before the
 * text it has; presses of other buttons switch nothing.
 */
export function expectedTexts(log: Logged[], original: Record<string, string>, shownFirst: string): Record<string, string> {
  const texts = { ...original };
  let shown = shownFirst;
  let stretch = '';
  const endStretch = () => {
    texts[shown] = stretch + texts[shown];
    stretch = '';
  };
  for (const entry of log) {
    if ('key' in entry) stretch += entry.key;
    else if (entry.button === 0 && entry.press !== shown) {
      endStretch();
      shown = entry.press!;
    }
  }
  endStretch();
  return texts;
}
