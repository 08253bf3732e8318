// Typing at once after a press on a tab, in the real window under a window manager, with the
// presses and keys sent by the X server: every key the page receives after a press reaches the
// file of the tab pressed, and none is lost. The web process takes keys and mouse events from
// queues of their own, so a key typed just after a press may reach the page before it; the page's
// own order, logged as it receives them, says which tab each key belongs to.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { until, useHost } from './webdriver';
import { hostWindow, useWindowManager } from './windowManager';

type Logged = { press: string | null; button: number } | { key: string };

const outside = mkdtempSync(join(tmpdir(), 'tovren-tab-press-'));
const proj = join(outside, 'proj');
const answers = join(outside, 'dialog-answers.json');
const original: Record<string, string> = { 'a.txt': 'alpha\n', 'b.txt': 'beta\n' };
mkdirSync(proj);
for (const [name, text] of Object.entries(original)) writeFileSync(join(proj, name), text);
writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }]));
afterAll(() => rmSync(outside, { recursive: true, force: true }));

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 30_000 });

/**
 * What each file holds once every key has reached the tab the page's order gives it: the tab of
 * the last press before the key, or the one shown before the first. A tab shown anew gets a new
 * editor with the caret at the start, so each stretch of keys in it goes before the text it has.
 */
function expectedTexts(log: Logged[], shownFirst: string): Record<string, string> {
  const texts = { ...original };
  let shown = shownFirst;
  let stretch = '';
  const endStretch = () => {
    texts[shown] = stretch + texts[shown];
    stretch = '';
  };
  for (const entry of log) {
    if ('key' in entry) stretch += entry.key;
    else if (entry.press !== shown) {
      endStretch();
      shown = entry.press!;
    }
  }
  endStretch();
  return texts;
}

describe('typing right after a press on a tab, in the desktop window', () => {
  useWindowManager();
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
  const session = () => host().session;

  it('puts every key the page receives after a press in the file of the tab pressed', async () => {
    await session().waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
    await session().click(await session().find('[aria-label=Explorer] [title="Open folder"]'));
    await session().waitFor('return document.querySelectorAll("section[aria-label=\'Opened folder\'] [data-path]").length === 2', 'the entries');
    for (const [name, text] of Object.entries(original)) {
      await session().execute(`document.querySelector('section[aria-label="Opened folder"] [data-path$="/${name}"]').click()`);
      await session().waitFor(`return document.querySelector(".cm-content")?.textContent === ${JSON.stringify(text.trim())}`, `${name} shown`);
    }

    // Presses and keys as the page receives them, before any handler of its own sees them.
    await session().execute(`
      window.__log = [];
      addEventListener('mousedown', (e) => __log.push({ press: e.target.closest('[role=tab]')?.querySelector('.tv-tab-label').textContent ?? null, button: e.button }), true);
      addEventListener('keydown', (e) => __log.push({ key: e.key }), true);
      addEventListener('mousemove', (e) => (window.__pointer = [e.clientX, e.clientY]), true);`);
    const windowId = await hostWindow();
    xdotool('windowactivate', '--sync', windowId);
    // Where the page lies on the screen: the pointer moved over the window, as the page saw it.
    const geometry = Object.fromEntries(
      xdotool('getwindowgeometry', '--shell', windowId)
        .trim()
        .split('\n')
        .map((line) => line.split('=')),
    );
    const probe = [Number(geometry.X) + Math.round(Number(geometry.WIDTH) / 2), Number(geometry.Y) + Math.round(Number(geometry.HEIGHT) / 2)];
    xdotool('mousemove', String(probe[0]), String(probe[1]));
    const [clientX, clientY] = await session().waitFor<[number, number]>('return window.__pointer', 'the pointer over the page');
    const origin = [probe[0] - Math.round(clientX), probe[1] - Math.round(clientY)];

    // Switches between the two tabs, and presses on the tab shown.
    const rounds = ['a.txt', 'b.txt', 'a.txt', 'a.txt', 'b.txt', 'a.txt', 'b.txt', 'b.txt', 'a.txt', 'b.txt'];
    let received = 0;
    for (const [index, tab] of rounds.entries()) {
      const [x, y] = await session().execute<[number, number]>(
        `const label = [...document.querySelectorAll('[role=tab] .tv-tab-label')].find((l) => l.textContent === arguments[0]);
         const r = label.getBoundingClientRect();
         return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
        [tab],
      );
      xdotool('mousemove', String(origin[0] + x), String(origin[1] + y));
      await session().waitFor(`return window.__pointer.map(Math.round).join() === '${x},${y}'`, 'the pointer on the tab');
      const word = 'qwertyuiopasdfghjklzxcvbnm'.slice(index * 2, index * 2 + 6);
      xdotool('click', '--delay', '0', '1', 'type', '--delay', '5', word);
      received += word.length + 1;
      await session().waitFor(`return window.__log.length === ${received}`, `the press on ${tab} and its keys`);
    }

    const log = await session().execute<Logged[]>('return window.__log');
    const presses = log.filter((entry) => 'press' in entry);
    expect(presses).toEqual(rounds.map((press) => ({ press, button: 0 })));
    const expected = expectedTexts(log, 'b.txt');
    // The page's sign that it has saved all: the file shown has its editor's text kept on the
    // device; the other was kept when its editor went.
    await session().waitFor(
      `const path = ${JSON.stringify(proj)} + '/' + document.querySelector('[role=tab][aria-selected=true] .tv-tab-label').textContent;
       return localStorage.getItem('tovren.buf:' + path) === [...document.querySelectorAll('.cm-line')].map((l) => l.textContent).join('\\n');`,
      'the save of the file shown',
    );
    const kept = await session().execute<Record<string, string | null>>(
      `return Object.fromEntries(arguments[0].map((name) => [name, localStorage.getItem('tovren.buf:' + arguments[1] + '/' + name)]));`,
      [Object.keys(original), proj],
    );
    expect(kept).toEqual(expected);
    const onDisk = () => Object.fromEntries(Object.keys(original).map((name) => [name, readFileSync(join(proj, name), 'utf8')]));
    await until(() => JSON.stringify(onDisk()) === JSON.stringify(expected), 'the texts on disk');
  });
});
