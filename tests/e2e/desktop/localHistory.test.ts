// In the desktop window, a save still caches the edited file when local storage is full: the
// largest history gives up its oldest snapshots to make room.
import { describe, expect, it } from 'vitest';
import { fillStorageWithHistory, historyTimes, type FilledHistory } from '../fullStorage';
import { Keys, useHost } from './webdriver';

const BIG = 'tovren.hist:/home/ada/notes/big.txt';
const inPage = (fn: (key: string) => unknown) => `return (${fn.toString()})(arguments[0])`;

describe('a full local storage in the desktop window', () => {
  const host = useHost();

  // Filling megabytes of storage takes a while in a loaded browser.
  it('still caches the edited file, taking the room from the oldest snapshots of the largest history', { timeout: 180_000 }, async () => {
    const { session } = host();
    await session.waitFor('return document.querySelector("[data-road=main] .cm-content")', 'the editor');
    const filled = await session.execute<FilledHistory>(inPage(fillStorageWithHistory), [BIG]);
    expect(filled.count).toBeGreaterThan(2);

    await session.click(await session.find('.cm-content > .cm-line:nth-child(3)'));
    await session.pressKeys(Keys.End);
    await session.type(' // kept');
    await session.waitFor(
      'return localStorage.getItem("tovren.buf:src/predict.ts")?.includes(" // kept")',
      'the cached text',
    );

    const times = await session.execute<number[]>(inPage(historyTimes), [BIG]);
    expect(times.length).toBeGreaterThan(0);
    expect(times.length).toBeLessThan(filled.count);
    expect(times[0]).toBeGreaterThan(filled.first);
    expect(times.at(-1)).toBe(filled.last);
    expect(times).toEqual([...times].sort((a, b) => a - b));
    const own = await session.execute<string[]>(
      'return JSON.parse(localStorage.getItem(arguments[0]) ?? "[]").map((s) => s.content)',
      ['tovren.hist:src/predict.ts'],
    );
    expect(own).toHaveLength(1);
    expect(own[0]).toContain(' // kept');
  });
});
