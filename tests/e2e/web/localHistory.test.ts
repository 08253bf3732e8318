// Saves keep the edited text on the device even when local storage is full: the largest history
// gives up its oldest snapshots to make room, and a save that fits not even then changes nothing.
import { describe, expect, it } from 'vitest';
import { fillStorageWithHistory, historyTimes, storedTexts, storeHistories } from '../fullStorage';
import { useSignedInPage } from './browser';

const BIG = 'tovren.hist:notes/big.txt';

describe('a full local storage', () => {
  const page = useSignedInPage();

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

describe('a save larger than the whole storage', () => {
  const page = useSignedInPage();
  const HISTORIES = ['src/model.ts', 'src/editor.ts', 'README.md'].map((path) => `tovren.hist:${path}`);
  const OWN = ['tovren.buf:src/predict.ts', 'tovren.hist:src/predict.ts'];

  it('leaves every history and the file\'s own entries as they were', { timeout: 180_000 }, async () => {
    await page().evaluate(storeHistories, { keys: HISTORIES, count: 4 });
    await page().reload();
    await page().waitForSelector('[data-road="main"] .cm-content');
    const before = await page().evaluate(storedTexts, HISTORIES);
    expect(await page().evaluate(storedTexts, OWN)).toEqual([null, null]);

    const saved = page().waitForRequest(
      (request) => request.method() === 'PUT' && request.url().endsWith('/api/files') && (request.postData()?.length ?? 0) > 6_000_000,
      { timeout: 120_000 },
    );
    // Six million characters, pasted: more than Chromium's local storage holds for the page.
    await page().evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', `${'x'.repeat(99)}\n`.repeat(60_000));
      document.querySelector('.cm-content')!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    // The cloud save leaves after the local steps of the same save.
    await saved;

    expect(await page().evaluate(storedTexts, HISTORIES)).toEqual(before);
    expect(await page().evaluate(storedTexts, OWN)).toEqual([null, null]);
  });
});
