// Fills the page's local storage with one valid, large version history, as a file with many
// big saves would, until the next write no longer fits. Runs inside the page: it is handed to
// the browser as source, so it uses nothing from outside itself.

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
  const fits = (list: unknown[]) => {
    try {
      localStorage.setItem(key, JSON.stringify(list));
      return true;
    } catch (error) {
      if ((error as DOMException).name !== 'QuotaExceededError') throw error;
      return false;
    }
  };
  const BIG = 400_000;
  const list: ReturnType<typeof entry>[] = [];
  while (fits([...list, entry(list.length, BIG)])) {
    list.push(entry(list.length, BIG));
    if (list.length === 29) throw new Error('the storage took 29 large snapshots without filling up');
  }
  // The largest last snapshot that still fits leaves less room than any save needs.
  let low = 0;
  let high = BIG;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (fits([...list, entry(list.length, mid)])) low = mid;
    else high = mid - 1;
  }
  if (low > 0) list.push(entry(list.length, low));
  if (fits([...list, entry(list.length, 64)])) throw new Error('the storage did not fill up');
  if (!fits(list)) throw new Error('the history no longer fits');
  return { count: list.length, first: list[0].ts, last: list[list.length - 1].ts };
}

/** The stored snapshots' times under a key, oldest first; runs inside the page. */
export function historyTimes(key: string): number[] {
  return (JSON.parse(localStorage.getItem(key) ?? '[]') as { ts: number }[]).map((s) => s.ts);
}
