import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearVersions,
  listVersions,
  markLastSynced,
  readBufferCache,
  readSnapshots,
  recordSnapshot,
  relativeTime,
  writeBufferCache,
  type VersionSnapshot,
} from '../../web/vcs/localStore';
import { MemoryStorage } from './memoryStorage';

const T0 = Date.UTC(2026, 0, 5, 9, 0, 0);
const at = (ms: number) => vi.setSystemTime(T0 + ms);
const contents = (path: string) => readSnapshots(path).map((s) => s.content);
const snapshot = (ts: number, content: string): VersionSnapshot => ({ ts, content, size: content.length });

let storage: MemoryStorage;

function useStorage(next: MemoryStorage): void {
  storage = next;
  vi.stubGlobal('localStorage', next);
}

beforeEach(() => {
  vi.useFakeTimers();
  at(0);
  useStorage(new MemoryStorage());
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('buffer cache and last save', () => {
  it('keeps the plain text under the path exactly as the store names it', () => {
    for (const path of ['src/model.ts', 'untitled:3', 'shared/ab12/x.md', '/home/ada/a b.txt']) {
      expect(readBufferCache(path)).toBeNull();
      writeBufferCache(path, `text of ${path}`);
      expect(storage.getItem(`tovren.buf:${path}`)).toBe(`text of ${path}`);
      expect(readBufferCache(path)).toBe(`text of ${path}`);
    }
    writeBufferCache('empty.txt', '');
    expect(readBufferCache('empty.txt')).toBe('');
  });

  it('writes the time of the last save as decimal text, now by default', () => {
    markLastSynced(1234);
    expect(storage.getItem('tovren.lastSynced')).toBe('1234');
    at(5000);
    markLastSynced();
    expect(storage.getItem('tovren.lastSynced')).toBe(String(T0 + 5000));
  });
});

describe('snapshot rules', () => {
  it('collapses saves under 15 s apart into the first and keeps one 16 s after it', () => {
    recordSnapshot('a.ts', 'one');
    at(10_000);
    recordSnapshot('a.ts', 'two');
    expect(contents('a.ts')).toEqual(['one']);
    at(16_000);
    recordSnapshot('a.ts', 'three');
    expect(readSnapshots('a.ts')).toEqual([snapshot(T0, 'one'), snapshot(T0 + 16_000, 'three')]);
    expect(JSON.parse(storage.getItem('tovren.hist:a.ts')!)[0]).toEqual({ ts: T0, content: 'one', size: 3 });
  });

  it('never stores the newest text again, however late it comes', () => {
    recordSnapshot('a.ts', 'same');
    at(86_400_000);
    recordSnapshot('a.ts', 'same');
    expect(contents('a.ts')).toEqual(['same']);
  });

  it('drops the oldest at the 31st, and lists the 30 newest first', () => {
    for (let i = 1; i <= 31; i++) {
      at(i * 15_000);
      recordSnapshot('a.ts', `v${i}`);
    }
    expect(readSnapshots('a.ts')).toHaveLength(30);
    const versions = listVersions('a.ts');
    expect(versions.map((v) => v.content)).toEqual(Array.from({ length: 30 }, (_, i) => `v${31 - i}`));
    expect(readSnapshots('a.ts')[0].content).toBe('v2');
  });

  it('cuts a longer stored list to the newest 30 at the next snapshot', () => {
    const long = Array.from({ length: 40 }, (_, i) => snapshot(i * 20_000, `s${i}`));
    storage.setItem('tovren.hist:a.ts', JSON.stringify(long));
    at(1_000_000);
    recordSnapshot('a.ts', 'new');
    expect(contents('a.ts')).toEqual([...long.slice(11).map((s) => s.content), 'new']);
  });

  it('counts the size in UTF-16 code units and records an empty first text', () => {
    recordSnapshot('emoji.txt', '🙂');
    recordSnapshot('empty.txt', '');
    expect(readSnapshots('emoji.txt')[0].size).toBe(2);
    expect(readSnapshots('empty.txt')).toEqual([snapshot(T0, '')]);
  });

  it('listVersions answers a new array and leaves storage as it was', () => {
    recordSnapshot('a.ts', 'one');
    at(20_000);
    recordSnapshot('a.ts', 'two');
    const stored = storage.getItem('tovren.hist:a.ts');
    listVersions('a.ts').reverse();
    expect(listVersions('a.ts').map((v) => v.content)).toEqual(['two', 'one']);
    expect(storage.getItem('tovren.hist:a.ts')).toBe(stored);
  });

  it('clearing the history keeps the cache, and the next save starts a new history', () => {
    writeBufferCache('a.ts', 'text');
    recordSnapshot('a.ts', 'text');
    clearVersions('a.ts');
    expect(listVersions('a.ts')).toEqual([]);
    expect(readBufferCache('a.ts')).toBe('text');
    at(1000);
    recordSnapshot('a.ts', 'text');
    expect(readSnapshots('a.ts')).toEqual([snapshot(T0 + 1000, 'text')]);
  });
});

describe('another tab writing the same storage', () => {
  const otherTab = (key: string | null, write: () => void) => {
    write();
    window.dispatchEvent(new StorageEvent('storage', { key }));
  };

  it.each<[string, string | null, () => void]>([
    [
      'a newer snapshot of the file',
      'tovren.hist:a.ts',
      () => storage.setItem('tovren.hist:a.ts', JSON.stringify([snapshot(T0, 'one'), snapshot(T0 + 16_000, 'two')])),
    ],
    ['a cleared storage and the file saved anew', null, () => {
      storage.clear();
      storage.setItem('tovren.hist:a.ts', JSON.stringify([snapshot(T0 + 16_000, 'two')]));
    }],
  ])('%s decides the next save here', (_, key, write) => {
    recordSnapshot('a.ts', 'one');
    at(16_000);
    otherTab(key, write);
    at(40_000);
    recordSnapshot('a.ts', 'two');
    expect(contents('a.ts').at(-1)).toBe('two');
    expect(contents('a.ts').filter((text) => text === 'two')).toHaveLength(1);
  });

  it('a history cleared there starts anew at the next save here', () => {
    recordSnapshot('a.ts', 'one');
    otherTab('tovren.hist:a.ts', () => storage.removeItem('tovren.hist:a.ts'));
    at(1000);
    recordSnapshot('a.ts', 'two');
    expect(readSnapshots('a.ts')).toEqual([snapshot(T0 + 1000, 'two')]);
  });
});

describe('a kept snapshot added to the stored text', () => {
  const tricky = (i: number) => `v${i} ,{"ts":${i},"content":"x"}] \\"}, {"ts":`;
  const full = (make: (i: number) => string) => Array.from({ length: 30 }, (_, i) => snapshot(i * 20_000, make(i)));
  const spaced = (list: VersionSnapshot[]) => JSON.stringify(list, null, 2);
  const reordered = (list: VersionSnapshot[]) => JSON.stringify(list.map(({ ts, content, size }) => ({ content, size, ts })));

  it.each<[string, VersionSnapshot[], (list: VersionSnapshot[]) => string]>([
    ['texts that look like the list itself', full(tricky), (list) => JSON.stringify(list)],
    ['a list written with white space', full((i) => `s${i}`), spaced],
    ['elements with their fields in another order', full((i) => `o${i}`), reordered],
  ])('of %s drops the oldest at the 31st and keeps every other text whole', (_, list, write) => {
    storage.setItem('tovren.hist:a.ts', write(list));
    at(1_000_000);
    recordSnapshot('a.ts', tricky(99));
    expect(contents('a.ts')).toEqual([...list.slice(1).map((s) => s.content), tricky(99)]);
    at(1_100_000);
    recordSnapshot('a.ts', 'next');
    expect(contents('a.ts')).toEqual([...list.slice(2).map((s) => s.content), tricky(99), 'next']);
  });

  it('reads the stored list again when it changed without this page writing it', () => {
    recordSnapshot('a.ts', 'one');
    storage.setItem('tovren.hist:a.ts', JSON.stringify([snapshot(T0, 'one'), snapshot(T0 + 1, 'written elsewhere')]));
    at(20_000);
    recordSnapshot('a.ts', 'two');
    expect(contents('a.ts')).toEqual(['one', 'written elsewhere', 'two']);
  });
});

describe('stored histories that are not lists of snapshots', () => {
  it.each([
    ['text that is not JSON', '{not json', []],
    ['an object', '{"ts":1,"content":"x","size":1}', []],
    ['a number', '5', []],
    ['[null]', '[null]', []],
    ['[5]', '[5]', []],
    ['an element without text', '[{"content":5}]', []],
    ['an element with an infinite time', '[{"ts":1e999,"content":"x","size":1}]', []],
    ['good elements among bad ones', '[null,{"ts":1000,"content":"kept","size":4},"x"]', [snapshot(1000, 'kept')]],
  ])('%s reads as its snapshots alone, and the next save records the text', (_, stored, expected) => {
    storage.setItem('tovren.hist:a.ts', stored);
    expect(readSnapshots('a.ts')).toEqual(expected);
    expect(() => recordSnapshot('a.ts', 'next')).not.toThrow();
    expect(readSnapshots('a.ts')).toEqual([...expected, snapshot(T0, 'next')]);
  });
});

describe('a storage that fails', () => {
  it('reads as empty and throws nowhere', () => {
    useStorage(new MemoryStorage(true));
    expect(readBufferCache('a.ts')).toBeNull();
    expect(readSnapshots('a.ts')).toEqual([]);
    expect(listVersions('a.ts')).toEqual([]);
    expect(() => {
      writeBufferCache('a.ts', 'x');
      markLastSynced();
      recordSnapshot('a.ts', 'x');
      clearVersions('a.ts');
    }).not.toThrow();
  });
});

describe('a full storage', () => {
  const BIG = 'tovren.hist:big.txt';
  const big = (count: number, length: number) =>
    Array.from({ length: count }, (_, i) => snapshot(i * 20_000, String.fromCharCode(97 + i).repeat(length)));

  /** Fills the storage with `list` as the history of big.txt and leaves `spare` characters free. */
  function fill(list: VersionSnapshot[], spare: number): void {
    const json = JSON.stringify(list);
    useStorage(new MemoryStorage(false, BIG.length + json.length + spare));
    storage.setItem(BIG, json);
  }

  it('gives up the oldest snapshots of the largest history until the new text is cached', () => {
    const list = big(5, 100);
    fill(list, 10);
    writeBufferCache('other.ts', 'x'.repeat(250));
    expect(readBufferCache('other.ts')).toBe('x'.repeat(250));
    const left = readSnapshots('big.txt');
    expect(left.length).toBeGreaterThan(0);
    expect(left.length).toBeLessThan(5);
    expect(left).toEqual(list.slice(5 - left.length));
  });

  it('takes from the largest history first, and keeps the lists oldest first', () => {
    fill(big(4, 100), 0);
    // Room for the small history is made by the big one.
    recordSnapshot('small.txt', 's'.repeat(60));
    expect(readSnapshots('small.txt').map((s) => s.content)).toEqual(['s'.repeat(60)]);
    expect(readSnapshots('big.txt').map((s) => s.content[0])).toEqual(['b', 'c', 'd']);
  });

  it('counts the history being written among the largest: it gives up its own oldest first', () => {
    fill(big(4, 100), 50);
    at(1_000_000);
    recordSnapshot('big.txt', 'z'.repeat(100));
    expect(readSnapshots('big.txt').map((s) => s.content[0])).toEqual(['b', 'c', 'd', 'z']);
  });

  it('drops a new snapshot that cannot fit and leaves the stored list as it was', () => {
    fill(big(2, 100), 0);
    const before = storage.getItem(BIG);
    recordSnapshot('huge.txt', 'h'.repeat(1000));
    expect(storage.getItem('tovren.hist:huge.txt')).toBeNull();
    // Larger than every other history, the new snapshot is the one that goes.
    expect(storage.getItem(BIG)).toBe(before);
  });

  it('answers a write that cannot fit even with every history gone by keeping the old value', () => {
    useStorage(new MemoryStorage(false, 100));
    writeBufferCache('a.ts', 'old');
    writeBufferCache('a.ts', 'n'.repeat(200));
    expect(readBufferCache('a.ts')).toBe('old');
  });

  describe('a write that fits not even with every history gone changes nothing', () => {
    const FILES = ['a.ts', 'b.ts', 'c.ts'];
    let before: Map<string, string | null>;

    /** Three files with four snapshots each, the storage full but for `spare` characters. */
    function fillThree(spare: number): void {
      const lists = FILES.map((file) => [file, JSON.stringify(big(4, 100))] as const);
      const used = lists.reduce((sum, [file, json]) => sum + `tovren.hist:${file}`.length + json.length, 0);
      useStorage(new MemoryStorage(false, used + spare));
      for (const [file, json] of lists) storage.setItem(`tovren.hist:${file}`, json);
      before = new Map(FILES.map((file) => [file, storage.getItem(`tovren.hist:${file}`)]));
    }
    const histories = () => new Map(FILES.map((file) => [file, storage.getItem(`tovren.hist:${file}`)]));

    it.each<[string, () => void]>([
      ['the buffer cache of a text larger than the storage', () => writeBufferCache('new.ts', 'n'.repeat(3000))],
      // Each other history is larger than the new one, so each gives up its oldest, and still it does not fit.
      ['a snapshot larger than what the others can free', () => recordSnapshot('new.ts', 'n'.repeat(430))],
    ])('%s: every history stays as it was stored', (_, write) => {
      fillThree(10);
      write();
      expect(histories()).toEqual(before);
      expect(storage.getItem('tovren.buf:new.ts')).toBeNull();
      expect(storage.getItem('tovren.hist:new.ts')).toBeNull();
    });

    it('the time of the last save gives up no snapshot to fit', () => {
      fillThree(0);
      markLastSynced(1234);
      expect(histories()).toEqual(before);
      expect(storage.getItem('tovren.lastSynced')).toBeNull();
    });
  });
});

describe('relativeTime', () => {
  it.each([
    [-10_000, 'just now'],
    [0, 'just now'],
    [30_000, 'just now'],
    [44_999, 'just now'],
    [45_000, '1m ago'],
    [59_999, '1m ago'],
    [60_000, '1m ago'],
    [119_000, '1m ago'],
    [59 * 60_000 + 59_000, '59m ago'],
    [60 * 60_000, '1h ago'],
    [23 * 3_600_000 + 59 * 60_000, '23h ago'],
    [24 * 3_600_000, '1d ago'],
    [47 * 3_600_000 + 59 * 60_000, '1d ago'],
    [400 * 86_400_000, '400d ago'],
  ])('of a time %i ms ago is %s', (age, text) => {
    expect(relativeTime(T0 - age)).toBe(text);
  });
});
