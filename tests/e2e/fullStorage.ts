// Fills the page's local storage with one valid, large version history, as a file with many
// big saves would, until the next write no longer fits; a small second history takes up what
// room is left. Runs inside the page: it is handed to the browser as source, so it uses nothing
// from outside itself.

export interface FilledHistory {
  count: number;
  /** Times of the oldest and the newest snapshot. */
  first: number;
  last: number;
}

export function fillStorageWithHistory(key: string): FilledHistory {
  const start = Date.now() - 30 * 86_400_000;
  const entry = (i: number, size: number) => ({
    ts: start + i * 20_000,
    content: String.fromCharCode(97 + (i % 26)).repeat(size),
    size,
  });
  const fits = (at: string, list: unknown[]) => {
    try {
      localStorage.setItem(at, JSON.stringify(list));
      return true;
    } catch (error) {
      if ((error as DOMException).name !== 'QuotaExceededError') throw error;
      return false;
    }
  };
  const BIG = 500_000;
  const MAX = 29;
  const history = (count: number) => Array.from({ length: count }, (_, i) => entry(i, BIG));
  // The most large snapshots that fit, found in few writes: each one is megabytes long.
  let fewest = 0;
  let most = MAX;
  while (fewest < most) {
    const count = Math.ceil((fewest + most) / 2);
    if (fits(key, history(count))) fewest = count;
    else most = count - 1;
  }
  if (fewest === MAX) throw new Error(`the storage took ${MAX} large snapshots without filling up`);
  const list = history(fewest);
  if (!fits(key, list)) throw new Error('the history no longer fits');
  // The largest snapshot of another file that still fits leaves less room than any save needs.
  const rest = `${key}.rest`;
  let low = 0;
  let high = BIG;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (fits(rest, [entry(0, mid)])) low = mid;
    else high = mid - 1;
  }
  if (low === 0) localStorage.removeItem(rest);
  else if (!fits(rest, [entry(0, low)])) throw new Error('the rest no longer fits');
  if (fits(`${key}.probe`, [entry(0, 64)])) throw new Error('the storage did not fill up');
  return { count: list.length, first: list[0].ts, last: list[list.length - 1].ts };
}

/** The stored snapshots' times under a key, oldest first; runs inside the page. */
export function historyTimes(key: string): number[] {
  return (JSON.parse(localStorage.getItem(key) ?? '[]') as { ts: number }[]).map((s) => s.ts);
}

/** Stores `count` small snapshots under each key, days old; runs inside the page. */
export function storeHistories({ keys, count }: { keys: string[]; count: number }): void {
  const start = Date.now() - 3 * 86_400_000;
  for (const key of keys) {
    const list = Array.from({ length: count }, (_, i) => {
      const content = `${key} version ${i}\n`;
      return { ts: start + i * 20_000, content, size: content.length };
    });
    localStorage.setItem(key, JSON.stringify(list));
  }
}

/** The stored text under each key, null where there is none; runs inside the page. */
export function storedTexts(keys: string[]): (string | null)[] {
  return keys.map((key) => localStorage.getItem(key));
}
