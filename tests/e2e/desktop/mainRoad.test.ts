// The main road in the desktop window: type in the sample file, take the suggestion, jump, dismiss,
// use the global shortcuts and keep what was typed across a tab switch.
import { describe, expect, it } from 'vitest';
import { Keys, useHost, type Element } from './webdriver';

const GHOST = '.cm-tovren-ghost-text';
const JUMP_HINT = '.cm-tovren-jump-hint';

describe('main road in the desktop window', () => {
  const host = useHost();
  const session = () => host().session;
  const lineText = (n: number) =>
    session().execute<string>('return document.querySelectorAll(".cm-content > .cm-line")[arguments[0] - 1].textContent', [n]);
  const text = (css: string) =>
    session().execute<string | null>('const e = document.querySelector(arguments[0]); return e && e.textContent', [css]);
  const count = (css: string) => session().execute<number>('return document.querySelectorAll(arguments[0]).length', [css]);
  const tabLabels = () =>
    session().execute<string[]>('return [...document.querySelectorAll("[role=tab] .tv-tab-label")].map((e) => e.textContent)');
  const tab = (label: string) =>
    session().execute<Element>(
      'return [...document.querySelectorAll("[role=tab]")].find((e) => e.textContent.includes(arguments[0]))',
      [label],
    );
  const caretAtEndOf = async (n: number) => {
    await session().click(await session().find(`.cm-content > .cm-line:nth-child(${n})`));
    await session().pressKeys(Keys.End);
  };

  it('opens the sample file with its language in the status bar', async () => {
    await session().waitFor('return document.querySelector("[data-road=main] .cm-content")', 'the editor');
    expect(await tabLabels()).toEqual(['predict.ts']);
    expect(await lineText(4)).toBe('export class Predictor {');
    expect(await text('.tv-status .tv-lang-trigger')).toBe('TS · auto');
  });

  it('shows ghost text for a new line and inserts it on Tab', async () => {
    await caretAtEndOf(8);
    await session().type('\nlet total');
    expect(await session().waitFor<string>(`return document.querySelector("${GHOST}")?.textContent`, 'ghost text')).toBe(' = ');
    await session().pressKeys(Keys.Tab);
    expect((await lineText(9)).trim()).toBe('let total =');
    expect(await count(GHOST)).toBe(0);
  });

  it('then marks the next empty pair and Tab jumps into it', async () => {
    await session().waitFor(`return document.querySelector("${JUMP_HINT}")`, 'the jump hint');
    await session().pressKeys(Keys.Tab);
    expect(await text('.tv-status .tv-caret')).toBe('Ln 14, Col 8');
    expect(await count(JUMP_HINT)).toBe(0);
  });

  it('dismisses a suggestion with Escape and keeps the text', async () => {
    await caretAtEndOf(9);
    await session().type('\nconsole.');
    expect(await session().waitFor<string>(`return document.querySelector("${GHOST}")?.textContent`, 'ghost text')).toBe('log()');
    await session().pressKeys(Keys.Escape);
    expect(await count(GHOST)).toBe(0);
    expect((await lineText(10)).trim()).toBe('console.');
  });

  it('Ctrl+K opens the command palette and closes it again', async () => {
    await session().chord(Keys.Control, 'k');
    // The palette loads at its first opening.
    await session().waitFor('return document.querySelector(\'[role=dialog][aria-label="Command palette"]\')', 'the palette');
    expect(await count('[role=dialog][aria-label="Command palette"]')).toBe(1);
    await session().chord(Keys.Control, 'k');
    expect(await count('[role=dialog][aria-label="Command palette"]')).toBe(0);
  });

  it('Ctrl+N opens a new untitled tab, and what was typed right before a tab switch stays', async () => {
    await session().chord(Keys.Control, 'n');
    expect(await tabLabels()).toEqual(['predict.ts', 'untitled-1']);
    await session().type('hello');
    await session().click(await tab('predict.ts'));
    expect(await text('.tv-status .tv-lang-trigger')).toBe('TS · auto');
    await session().click(await tab('untitled-1'));
    expect(await text('.cm-content')).toBe('hello');
  });
});
