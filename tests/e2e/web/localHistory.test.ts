// Saves keep the edited text on the device even when local storage is full: the largest history
// gives up its oldest snapshots to make room.
import { describe, expect, it } from 'vitest';
import { fillStorageWithHistory, historyTimes } from '../fullStorage';
import { useSignedInPage } from './browser';

const BIG = 'tovren.hist:notes/big.txt';

const page = useSignedInPage();

describe('a full local storage', () => {
  // Filling megabytes of storage takes a while in a loaded browser.
  it('still caches the edited file, taking the room from the oldest snapshots of the largest history', { timeout: 180_000 }, async () => {
    const filled = await page().evaluate(fillStorageWithHistory, BIG);
    expect(filled.count).toBeGreaterThan(2);

    await page().locator('.cm-line').nth(2).click();
    await page().keyboard.press('End');
    await page().keyboard.type(' // kept');
    await page().waitForFunction(() => localStorage.getItem('tovren.buf:src/predict.ts')?.includes(' // kept'));

    const times = await page().evaluate(historyTimes, BIG);
    expect(times.length).toBeGreaterThan(0);
    expect(times.length).toBeLessThan(filled.count);
    expect(times[0]).toBeGreaterThan(filled.first);
    expect(times.at(-1)).toBe(filled.last);
    expect(times).toEqual([...times].sort((a, b) => a - b));
    const own = await page().evaluate(() => JSON.parse(localStorage.getItem('tovren.hist:src/predict.ts') ?? '[]'));
    expect(own).toHaveLength(1);
    expect(own[0].content).toContain(' // kept');
  });
});
