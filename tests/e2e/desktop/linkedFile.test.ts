// A file and a symbolic link to it, as AGENTS.md and CLAUDE.md beside it in many repositories, in
// the real window under a window manager, with presses and keys through the X server: the two
// entries are one file in one editor, saved without a question about its own typing, and the
// link stays a link; deleting the link's entry removes the link alone, also with the file open
// under the link's path alone, typed into right before: the file stays open under its own entry.
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { demoFiles } from '../../../web/shell/demoTexts';
import { ASKED } from './diskQuestionBar';
import { expectedTexts, logPressesAndKeys, pointTo, pressAndType, xdotool, type Logged } from './pressesAndKeys';
import { until, useHost, type Session } from './webdriver';
import { useWindowManager } from './windowManager';

const outside = mkdtempSync(join(tmpdir(), 'tovren-linked-file-'));
afterAll(() => rmSync(outside, { recursive: true, force: true }));

/** A folder `name` with AGENTS.md and CLAUDE.md, a link to it, and the dialogs' answers, in turn. */
function linkedProject(name: string, answers: (files: { proj: string; CLAUDE: string }) => object[]) {
  const proj = join(outside, name);
  const files = { proj, AGENTS: join(proj, 'AGENTS.md'), CLAUDE: join(proj, 'CLAUDE.md'), answers: join(outside, `${name}-answers.json`) };
  mkdirSync(proj);
  writeFileSync(files.AGENTS, 'rules\n');
  symlinkSync('AGENTS.md', files.CLAUDE);
  writeFileSync(files.answers, JSON.stringify(answers(files)));
  return files;
}

const SHOWN_FIRST = 'src/predict.ts';
const shownTab = `document.querySelector('[role=tab][aria-selected=true] .tv-tab-label')?.textContent`;
const tabs = `[...document.querySelectorAll('[role=tab] .tv-tab-label')].map((label) => label.textContent)`;
const entryNames = `[...document.querySelectorAll("section[aria-label='Opened folder'] [data-path] .tv-row-label")].map((label) => label.textContent)`;
const rowLabel = `return document.querySelector("section[aria-label='Opened folder'] [data-path='" + arguments[0] + "'] .tv-row-label")`;
const deleteEntry = `document.querySelector("section[aria-label='Opened folder'] [data-path='" + arguments[0] + "'] [title=Delete]").click()`;
const savedClean = `return [...document.querySelectorAll('[role=tab]')].some((tab) => tab.textContent === 'AGENTS.md' && !tab.querySelector('.tv-tab-dot'))`;

/**
 * Opens the folder the dialog answers and notes the questions the page asks, as it asks them:
 * through the dialog, or in the bar above the editor. Answers the page's origin on the screen,
 * with its log of presses and keys started.
 */
async function openLinkedFolder(session: Session): Promise<[number, number]> {
  await session.waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
  // A click from a script leaves the focus in the editor.
  await session.execute('document.querySelector(\'[aria-label=Explorer] [title="Open folder"]\').click()');
  await session.waitFor(`return ${entryNames}.join() === 'AGENTS.md,CLAUDE.md'`, 'both entries');
  await session.execute(`window.__questions = []; const ask = window.confirm;
    window.confirm = (question) => (__questions.push(question), ask(question));
    new MutationObserver(() => {
      const asked = ${ASKED};
      if (asked !== null && __questions.at(-1) !== asked) __questions.push(asked);
    }).observe(document.body, { childList: true, subtree: true, characterData: true });`);
  return logPressesAndKeys(session, `e.target.closest('[data-path], [role=tab]')?.dataset.path ?? null`);
}

describe('a file and a link to it, in the desktop window', () => {
  useWindowManager();
  const { AGENTS, CLAUDE, answers } = linkedProject('proj', ({ proj, CLAUDE }) => [
    { kind: 'open', answer: proj },
    { kind: 'open', answer: CLAUDE },
    { kind: 'confirm', answer: true },
  ]);
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
  const session = () => host().session;

  it('is one file in one editor through either entry and Ctrl+O, and deleting the link leaves the file', async () => {
    const origin = await openLinkedFolder(session());

    const rounds = [AGENTS, CLAUDE, AGENTS, CLAUDE, AGENTS, CLAUDE];
    for (const [index, path] of rounds.entries()) {
      await pointTo(session(), origin, rowLabel, [path]);
      await pressAndType(session(), 1, 'qwertyuiopasdfghjklzxcvbnm'.slice(index * 3, index * 3 + 3));
      await session().waitFor(`return ${shownTab} === 'AGENTS.md'`, `the file shown after the press on ${path}`);
    }
    const log = await session().execute<Logged[]>('return window.__log.splice(0)');
    xdotool('key', 'ctrl+s');
    await session().waitFor(savedClean, 'the save');
    expect(log.filter((entry) => 'press' in entry)).toEqual(rounds.map((press) => ({ press, button: 0 })));
    // Every press shows the one file.
    const asFile = log.map((entry) => ('press' in entry ? { ...entry, press: AGENTS } : entry));
    const expected = expectedTexts(asFile, { [SHOWN_FIRST]: demoFiles.get(SHOWN_FIRST)!, [AGENTS]: 'rules\n' }, SHOWN_FIRST)[AGENTS];
    await until(() => readFileSync(AGENTS, 'utf8') === expected, 'the typing on disk');
    expect([await session().execute(`return [${tabs}, window.__questions]`), lstatSync(CLAUDE).isSymbolicLink()]).toEqual([
      [['predict.ts', 'AGENTS.md'], []],
      true,
    ]);

    // Ctrl+O of the link, from another tab, shows the file's tab.
    await session().execute(`[...document.querySelectorAll('[role=tab]')].find((tab) => tab.textContent.includes('predict.ts')).click()`);
    await session().waitFor(`return ${shownTab} === 'predict.ts'`, 'the sample file shown');
    xdotool('key', 'ctrl+o');
    await session().waitFor(`return ${shownTab} !== 'predict.ts'`, 'the file picked shown');
    expect(await session().execute(`return [${shownTab}, ${tabs}]`)).toEqual(['AGENTS.md', ['predict.ts', 'AGENTS.md']]);

    // The link's entry deleted: the link goes, the file stays open and listed with its typing.
    await session().execute(deleteEntry, [CLAUDE]);
    await session().waitFor(`return ${entryNames}.join() === 'AGENTS.md'`, 'the link gone from the listing');
    expect([existsSync(CLAUDE) || lstatSync(CLAUDE, { throwIfNoEntry: false }) !== undefined, readFileSync(AGENTS, 'utf8')]).toEqual([false, expected]);
    expect(await session().execute(`return [${shownTab}, ${tabs}, window.__questions]`)).toEqual([
      'AGENTS.md',
      ['predict.ts', 'AGENTS.md'],
      ['Delete CLAUDE.md? This cannot be undone.'],
    ]);
  });
});

describe('a file open under the path of a link to it, in the desktop window', () => {
  useWindowManager();
  const { AGENTS, CLAUDE, answers } = linkedProject('link-only', ({ proj }) => [
    { kind: 'open', answer: proj },
    { kind: 'confirm', answer: true },
  ]);
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
  const session = () => host().session;

  it("typed into right before the link's entry is deleted, stays open under its own entry with every key", async () => {
    const origin = await openLinkedFolder(session());
    await pointTo(session(), origin, rowLabel, [CLAUDE]);
    await pressAndType(session(), 1, 'link');
    await session().waitFor(`return ${shownTab} === 'CLAUDE.md'`, 'the file shown under the link');
    xdotool('type', '--delay', '5', 'more');
    await session().waitFor('return window.__log.length === 9', 'the keys typed before the delete');
    await session().execute(deleteEntry, [CLAUDE]);
    await session().waitFor(`return ${entryNames}.join() === 'AGENTS.md' && ${shownTab} === 'AGENTS.md'`, 'the link gone and the file under its own entry');
    const log = await session().execute<Logged[]>('return window.__log.splice(0)');
    xdotool('key', 'ctrl+s');
    await session().waitFor(savedClean, 'the save');
    const asFile = log.map((entry) => ('press' in entry ? { ...entry, press: AGENTS } : entry));
    const expected = expectedTexts(asFile, { [SHOWN_FIRST]: demoFiles.get(SHOWN_FIRST)!, [AGENTS]: 'rules\n' }, SHOWN_FIRST)[AGENTS];
    await until(() => readFileSync(AGENTS, 'utf8') === expected, 'every key on disk');
    expect([lstatSync(CLAUDE, { throwIfNoEntry: false }), await session().execute(`return [${tabs}, window.__questions]`)]).toEqual([
      undefined,
      [['predict.ts', 'AGENTS.md'], ['Delete CLAUDE.md? This cannot be undone.']],
    ]);
  });
});
