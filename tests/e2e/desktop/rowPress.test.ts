// Typing at once after a press on an explorer row of a file not open yet, in the real window under
// a window manager, with the presses and keys sent by the X server: the file is read, and every
// key the page receives after the press reaches that file.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { demoFiles } from '../../../web/shell/demoTexts';
import { expectedTexts, logPressesAndKeys, pointTo, pressAndType, type Logged } from './pressesAndKeys';
import { until, useHost } from './webdriver';
import { useWindowManager } from './windowManager';

const outside = mkdtempSync(join(tmpdir(), 'tovren-row-press-'));
const proj = join(outside, 'proj');
const answers = join(outside, 'dialog-answers.json');
const names = ['e1.txt', 'e2.txt', 'e3.txt', 'e4.txt', 'e5.txt', 'e6.txt'];
mkdirSync(proj);
for (const name of names) writeFileSync(join(proj, name), `text of ${name}\n`);
writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }]));
afterAll(() => rmSync(outside, { recursive: true, force: true }));

const SHOWN_FIRST = 'src/predict.ts';
const SAMPLES = ['src/model.ts', 'src/editor.ts'];

describe('typing right after a press on an explorer row of a file not open yet, in the desktop window', () => {
  useWindowManager();
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
  const session = () => host().session;

  it('puts every key the page receives after the press in the file pressed', async () => {
    await session().waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
    // A click from a script leaves the focus in the editor.
    await session().execute('document.querySelector(\'[aria-label=Explorer] [title="Open folder"]\').click()');
    await session().waitFor(`return document.querySelectorAll("section[aria-label='Opened folder'] [data-path]").length === ${names.length}`, 'the entries');
    const origin = await logPressesAndKeys(session(), `e.target.closest('[data-path]')?.dataset.path ?? null`);

    const rounds = [...names.slice(0, 3).map((name) => join(proj, name)), SAMPLES[0], ...names.slice(3).map((name) => join(proj, name)), SAMPLES[1]];
    for (const [index, path] of rounds.entries()) {
      await pointTo(session(), origin, `return document.querySelector('[aria-label=Explorer] [data-path="' + CSS.escape(arguments[0]) + '"] .tv-row-label')`, [path]);
      await pressAndType(session(), 1, 'qwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnm'.slice(index * 4, index * 4 + 4));
      // The rows below move as the files come in: the next press waits for the file shown.
      await session().waitFor(
        `return document.querySelector('[role=tab][aria-selected=true] .tv-tab-label')?.textContent === ${JSON.stringify(basename(path))}`,
        `${path} shown`,
      );
    }
    const log = await session().execute<Logged[]>('return window.__log');
    expect(log.filter((entry) => 'press' in entry)).toEqual(rounds.map((press) => ({ press, button: 0 })));

    const original: Record<string, string> = {
      [SHOWN_FIRST]: demoFiles.get(SHOWN_FIRST)!,
      ...Object.fromEntries(SAMPLES.map((path) => [path, demoFiles.get(path)!])),
      ...Object.fromEntries(names.map((name) => [join(proj, name), `text of ${name}\n`])),
    };
    const expected = expectedTexts(log, original, SHOWN_FIRST);
    // The page's sign that it has saved all: the file shown has its text kept on the device (its
    // editor may show a suggestion beside it); the others were kept when their editors went, or
    // when their keys went into them.
    const last = SAMPLES[1];
    await session()
      .waitFor(`return localStorage.getItem('tovren.buf:${last}') === ${JSON.stringify(expected[last])}`, 'the save of the file shown')
      .catch(() => {});
    const kept = await session().execute<Record<string, string | null>>(
      `return Object.fromEntries(arguments[0].map((path) => [path, localStorage.getItem('tovren.buf:' + path) ?? arguments[1][path]]));`,
      [Object.keys(original), original],
    );
    expect(kept).toEqual(expected);
    const onDisk = () => Object.fromEntries(names.map((name) => [join(proj, name), readFileSync(join(proj, name), 'utf8')]));
    const expectedOnDisk = Object.fromEntries(names.map((name) => [join(proj, name), expected[join(proj, name)]]));
    await until(() => JSON.stringify(onDisk()) === JSON.stringify(expectedOnDisk), 'the texts on disk');
  });
});
