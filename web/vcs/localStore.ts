// What outlives a page load in local storage: each file's last saved text (the buffer cache),
// the time of the last local save, and each file's short history of full-text snapshots.
// Nothing here throws: a storage that fails reads as empty and refuses writes silently.

import { appendedList, parseHistory, parseSnapshots, pendingList, type PendingList } from './historyText';

const BUFFER_PREFIX = 'tovren.buf:';
const HISTORY_PREFIX = 'tovren.hist:';
const LAST_SYNCED_KEY = 'tovren.lastSynced';

export const MAX_SNAPSHOTS = 30;
export const SNAPSHOT_MIN_INTERVAL_MS = 15000;

/** One saved version of one file. */
export interface VersionSnapshot {
  /** Milliseconds since the epoch. */
  ts: number;
  content: string;
  /** Length of `content` in UTF-16 code units. */
  size: number;
}

function isQuotaError(error: unknown): boolean {
  return (
    error instanceof DOMException &&
    (error.name === 'QuotaExceededError' || error.name === 'NS_ERROR_DOM_QUOTA_REACHED' || error.code === 22)
  );
}

function readItem(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Stores a value as it is, making no room; false when it was not stored. */
function storeItem(key: string, value: string): boolean {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** What this page knows of a file's stored history since it last read or wrote it. */
interface KnownHistory {
  newest: VersionSnapshot | null;
  /** The stored text's length and number of snapshots, while it holds snapshots alone; else null. */
  stored: { length: number; count: number } | null;
}

/**
 * The known history of each path, so that a save which the newest snapshot decides reads and
 * parses nothing, and a kept snapshot is added to the stored text without parsing or writing
 * out the older ones again. It describes one storage object: another tab's writes drop their
 * entries, and another object drops them all.
 */
const knownHistories = new Map<string, KnownHistory>();
let knownOf: Storage | null = null;

function knownCache(): Map<string, KnownHistory> {
  let current: Storage | null = null;
  try {
    current = localStorage;
  } catch {
    // A storage that cannot be reached has nothing to remember.
  }
  if (current !== knownOf) {
    knownHistories.clear();
    knownOf = current;
  }
  return knownHistories;
}

if (typeof window !== 'undefined') {
  window.addEventListener('storage', (event) => {
    if (event.key === null) knownHistories.clear();
    else if (event.key.startsWith(HISTORY_PREFIX)) knownHistories.delete(event.key.slice(HISTORY_PREFIX.length));
  });
}

interface StoredHistory {
  key: string;
  list: VersionSnapshot[];
  /** Stored length of the list's JSON. */
  size: number;
  /** The list's JSON as it was stored before any snapshot was given up. */
  stored: string;
  changed: boolean;
}

/**
 * The histories that may give up snapshots when the storage is full, read once per full write:
 * the oldest snapshot of the largest one goes first, so one big file pays for its own history
 * before the small ones lose theirs. What they give up is given up for good only once the write
 * they make room for has landed; `restore` puts them back as they were stored.
 */
class Histories {
  private readonly entries: StoredHistory[] = [];

  constructor(exceptKey?: string) {
    try {
      for (let i = 0; i < localStorage.length; i++) {
        const key = localStorage.key(i);
        if (key === null || key === exceptKey || !key.startsWith(HISTORY_PREFIX)) continue;
        const stored = localStorage.getItem(key) ?? '';
        const list = parseSnapshots(stored);
        if (list.length > 0) this.entries.push({ key, list, size: stored.length, stored, changed: false });
      }
    } catch {
      // Whatever was read so far is all there is to free.
    }
  }

  largest(): StoredHistory | undefined {
    let best: StoredHistory | undefined;
    for (const entry of this.entries) {
      if (entry.list.length > 0 && (!best || entry.size > best.size)) best = entry;
    }
    return best;
  }

  dropOldest(entry: StoredHistory): void {
    entry.list = entry.list.slice(1);
    entry.changed = true;
    knownCache().delete(entry.key.slice(HISTORY_PREFIX.length));
    try {
      if (entry.list.length === 0) {
        localStorage.removeItem(entry.key);
        entry.size = 0;
      } else {
        const json = JSON.stringify(entry.list);
        localStorage.setItem(entry.key, json);
        entry.size = json.length;
      }
    } catch {
      // A history that cannot even be shortened is passed over, so the caller's loop ends.
      entry.size = 0;
      entry.list = [];
    }
  }

  /** The write did not fit even so: every history it shortened is stored again as it was. */
  restore(): void {
    for (const entry of this.entries) if (entry.changed) storeItem(entry.key, entry.stored);
  }
}

/**
 * Stores a value; a full storage gives up snapshots, largest history first, until it fits. When
 * it fits not even with every history gone, every history is put back: a failed write changes nothing.
 */
function writeItem(key: string, value: string): void {
  let histories: Histories | undefined;
  for (;;) {
    try {
      localStorage.setItem(key, value);
      return;
    } catch (error) {
      if (!isQuotaError(error)) break;
      histories ??= new Histories();
      const largest = histories.largest();
      if (!largest) break;
      histories.dropOldest(largest);
    }
  }
  histories?.restore();
}

export function readBufferCache(path: string): string | null {
  return readItem(BUFFER_PREFIX + path);
}

export function writeBufferCache(path: string, text: string): void {
  writeItem(BUFFER_PREFIX + path, text);
}

/** The paths that have a cache entry; none when storage cannot be read. */
export function cachedPaths(): string[] {
  const paths: string[] = [];
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key?.startsWith(BUFFER_PREFIX)) paths.push(key.slice(BUFFER_PREFIX.length));
    }
  } catch {
    return [];
  }
  return paths;
}

/** Gives up no snapshot: a time is not worth a version of any file. */
export function markLastSynced(time: number = Date.now()): void {
  storeItem(LAST_SYNCED_KEY, String(time));
}

/** The time of the last local save; null when none is stored or storage cannot be read. */
export function readLastSynced(): number | null {
  const text = readItem(LAST_SYNCED_KEY);
  const time = text ? Number(text) : Number.NaN;
  return Number.isFinite(time) && time > 0 ? time : null;
}

/** The stored snapshots of a file, oldest first. */
export function readSnapshots(path: string): VersionSnapshot[] {
  const raw = readItem(HISTORY_PREFIX + path);
  const { list, whole } = parseHistory(raw);
  knownCache().set(path, {
    newest: list.at(-1) ?? null,
    stored: whole ? { length: raw?.length ?? 0, count: list.length } : null,
  });
  return list;
}

/**
 * The stored history with one more snapshot, built from the stored text; null when that text is
 * not the one this page knows, which only a full read can tell apart.
 */
function appendedText(path: string, snapshot: VersionSnapshot): PendingList | null {
  const stored = knownCache().get(path)?.stored;
  const raw = readItem(HISTORY_PREFIX + path) ?? '';
  if (!stored || raw.length !== stored.length) return null;
  return appendedList(raw, stored.count, snapshot, MAX_SNAPSHOTS);
}

/**
 * Stores the list as the file's history. When the storage is full, the list itself counts among
 * the histories that give up their oldest snapshots; its newest one is never given up for the
 * others, and when it alone cannot fit, every list stays as it was stored.
 */
export function writeSnapshots(path: string, list: readonly VersionSnapshot[]): void {
  storeHistory(path, pendingList(list));
}

/** `writeSnapshots` of a list as it is about to be stored. */
function storeHistory(path: string, list: PendingList): void {
  const key = HISTORY_PREFIX + path;
  let own = list;
  let others: Histories | undefined;
  for (;;) {
    try {
      localStorage.setItem(key, own.json);
      knownCache().set(path, { newest: own.newest, stored: { length: own.json.length, count: own.count } });
      return;
    } catch (error) {
      if (!isQuotaError(error)) break;
      others ??= new Histories(key);
      const other = others.largest();
      if (other && other.size > own.json.length) others.dropOldest(other);
      else if (own.count > 1) own = own.withoutOldest();
      else break;
    }
  }
  others?.restore();
}

/**
 * Offers the text as a new snapshot. It is kept unless it equals the newest snapshot or the
 * newest is under `SNAPSHOT_MIN_INTERVAL_MS` old; the oldest go beyond `MAX_SNAPSHOTS`.
 */
export function recordSnapshot(path: string, content: string): void {
  appendSnapshot(path, content, true);
}

/**
 * Keeps the text as a new snapshot unless it equals the newest, however young that one is: for
 * a text about to be replaced that nothing else keeps, such as the editor's own text before a
 * collaboration session puts the room's text in its place.
 */
export function keepSnapshot(path: string, content: string): void {
  appendSnapshot(path, content, false);
}

// The newest snapshot alone decides; only a kept one touches the stored text.
function appendSnapshot(path: string, content: string, spaced: boolean): void {
  const known = knownCache().get(path);
  const newest = known ? known.newest : readSnapshots(path).at(-1);
  const now = Date.now();
  if (newest && (newest.content === content || (spaced && now - newest.ts < SNAPSHOT_MIN_INTERVAL_MS))) return;
  const snapshot: VersionSnapshot = { ts: now, content, size: content.length };
  storeHistory(path, appendedText(path, snapshot) ?? pendingList([...readSnapshots(path), snapshot].slice(-MAX_SNAPSHOTS)));
}

/** The file's snapshots, newest first. */
export function listVersions(path: string): VersionSnapshot[] {
  return readSnapshots(path).reverse();
}

/** Forgets the file's history; its buffer cache stays. */
export function clearVersions(path: string): void {
  knownCache().delete(path);
  try {
    localStorage.removeItem(HISTORY_PREFIX + path);
  } catch {
    // The history stays stored.
  }
}

/** The age of a time as a short text: "just now", or whole minutes, hours or days ago. */
export function relativeTime(time: number): string {
  const seconds = Math.floor((Date.now() - time) / 1000);
  if (seconds < 45) return 'just now';
  // From 45 s on the age is nearer a minute than nothing.
  const minutes = Math.max(1, Math.floor(seconds / 60));
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}
