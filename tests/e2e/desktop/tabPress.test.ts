// Typing at once after a press on a tab, in the real window under a window manager, with the
// presses and keys sent by the X server: every key the page receives after a press reaches the
// file of the tab pressed, and none is lost; a press of another button switches nothing.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { expectedTexts, logPressesAndKeys, pointTo, pressAndType, xdotool, type Logged } from './pressesAndKeys';
import { until, useHost } from './webdriver';
import { useWindowManager } from './windowManager';

const outside = mkdtempSync(join(tmpdir(), 'tovren-tab-press-'));
const proj = join(outside, 'proj');
const answers = join(outside, 'dialog-answers.json');
const original: Record<string, string> = { 'a.txt': 'alpha\n', 'b.txt': 'beta\n' };
mkdirSync(proj);
for (const [name, text] of Object.entries(original)) writeFileSync(join(proj, name), text);
writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }]));
afterAll(() => rmSync(outside, { recursive: true, force: true }));

const onDisk = () => Object.fromEntries(Object.keys(original).map((name) => [name, readFileSync(join(proj, name), 'utf8')]));

describe('typing right after a press on a tab, in the desktop window', () => {
  useWindowManager();
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
  const session = () => host().session;
  let origin: [number, number];
  /** Each round presses a tab with a button and types a word of its own at once. */
  const pressTabs = async (rounds: [string, number][]) => {
    for (const [index, [tab, button]] of rounds.entries()) {
      await pointTo(session(), origin, `return [...document.querySelectorAll('[role=tab] .tv-tab-label')].find((l) => l.textContent === arguments[0])`, [tab]);
      await pressAndType(session(), button, 'qwertyuiopasdfghjklzxcvbnm'.slice(index * 2, index * 2 + 6));
    }
    return session().execute<Logged[]>('return window.__log.splice(0)');
  };
  /** Waits for the page's sign that it has saved all, then for the texts on disk. */
  const saved = async (expected: Record<string, string>) => {
    // The file shown has its editor's text kept on the device; the other was kept when its editor went.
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
    await until(() => JSON.stringify(onDisk()) === JSON.stringify(expected), 'the texts on disk');
  };

  it('puts every key the page receives after a press in the file of the tab pressed', async () => {
    await session().waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
    await session().click(await session().find('[aria-label=Explorer] [title="Open folder"]'));
    await session().waitFor('return document.querySelectorAll("section[aria-label=\'Opened folder\'] [data-path]").length === 2', 'the entries');
    for (const [name, text] of Object.entries(original)) {
      await session().execute(`document.querySelector('section[aria-label="Opened folder"] [data-path$="/${name}"]').click()`);
      await session().waitFor(`return document.querySelector(".cm-content")?.textContent === ${JSON.stringify(text.trim())}`, `${name} shown`);
    }
    origin = await logPressesAndKeys(session(), `e.target.closest('[role=tab]')?.querySelector('.tv-tab-label').textContent ?? null`);

    // Switches between the two tabs, and presses on the tab shown.
    const rounds = ['a.txt', 'b.txt', 'a.txt', 'a.txt', 'b.txt', 'a.txt', 'b.txt', 'b.txt', 'a.txt', 'b.txt'];
    const log = await pressTabs(rounds.map((tab) => [tab, 1]));
    expect(log.filter((entry) => 'press' in entry)).toEqual(rounds.map((press) => ({ press, button: 0 })));
    const expected = expectedTexts(log, original, 'b.txt');
    await saved(expected);
    Object.assign(original, expected);
  });

  it('puts the keys after a middle or right press on either tab in the file shown', async () => {
    // X buttons 2 and 3 are the page's buttons 1 and 2.
    const rounds: [string, number][] = [
      ['b.txt', 2],
      ['a.txt', 2],
      ['b.txt', 3],
      ['a.txt', 3],
      ['a.txt', 2],
      ['b.txt', 3],
    ];
    // The caret goes to the start of the file shown, where the model of the texts puts it.
    xdotool('key', 'ctrl+Home');
    await session().waitFor(`return [...document.querySelectorAll('.tv-status *')].some((e) => e.textContent === 'Ln 1, Col 1')`, 'the caret at the start');
    await session().execute('window.__log.splice(0)');
    const log = await pressTabs(rounds);
    expect(log.filter((entry) => 'press' in entry)).toEqual(rounds.map(([press, button]) => ({ press, button: button - 1 })));
    await saved(expectedTexts(log, original, 'b.txt'));
  });
});
