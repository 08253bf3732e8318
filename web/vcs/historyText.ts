// The stored text of one file's history, a JSON array of snapshots oldest first: reading it, and
// the text of a changed list, built where it can be without writing out again the snapshots it keeps.
import type { VersionSnapshot } from './localStore';

export function isSnapshot(value: unknown): value is VersionSnapshot {
  if (typeof value !== 'object' || value === null) return false;
  const { ts, content, size } = value as Record<string, unknown>;
  return Number.isFinite(ts) && typeof content === 'string' && typeof size === 'number';
}

export interface ParsedHistory {
  list: VersionSnapshot[];
  /** The stored text is a JSON array of snapshots alone (or nothing), so a snapshot may be added to the text itself. */
  whole: boolean;
}

// Stored lists come from earlier builds, other tabs or hand edits: an element that is not a
// snapshot would break every later save of the file, so it is left out.
export function parseHistory(raw: string | null): ParsedHistory {
  if (!raw) return { list: [], whole: true };
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return { list: [], whole: false };
    const list = parsed.filter(isSnapshot);
    return { list, whole: list.length === parsed.length && raw.endsWith(']') };
  } catch {
    return { list: [], whole: false };
  }
}

export function parseSnapshots(raw: string | null): VersionSnapshot[] {
  return parseHistory(raw).list;
}

/** A file's history as it is about to be stored. */
export interface PendingList {
  json: string;
  count: number;
  newest: VersionSnapshot | null;
  /** The same list without its oldest snapshot. */
  withoutOldest(): PendingList;
}

export function pendingList(list: readonly VersionSnapshot[]): PendingList {
  return {
    json: JSON.stringify(list),
    count: list.length,
    newest: list.at(-1) ?? null,
    withoutOldest: () => pendingList(list.slice(1)),
  };
}

/**
 * The stored text less its first snapshot, or null when the text does not begin with one. JSON
 * escapes every quote inside a string, so `,{"ts":` stands only where a snapshot object opens;
 * the text before it must be the first snapshot whole.
 */
function cutOldest(json: string): string | null {
  const cut = json.indexOf(',{"ts":');
  if (!json.startsWith('[') || cut < 0) return null;
  try {
    return isSnapshot(JSON.parse(json.slice(1, cut))) ? `[${json.slice(cut + 1)}` : null;
  } catch {
    return null;
  }
}

/** A list kept as its JSON text, so that giving up its oldest snapshots parses only those. */
function pendingText(json: string, count: number, newest: VersionSnapshot): PendingList {
  return {
    json,
    count,
    newest,
    withoutOldest() {
      const shorter = cutOldest(json);
      return shorter === null ? pendingList(parseSnapshots(json).slice(1)) : pendingText(shorter, count - 1, newest);
    },
  };
}

/** The stored text of `count` snapshots alone with one more at its end, less the oldest beyond `max`. */
export function appendedList(raw: string, count: number, snapshot: VersionSnapshot, max: number): PendingList {
  const element = JSON.stringify(snapshot);
  let list = pendingText(count === 0 ? `[${element}]` : `${raw.slice(0, -1)},${element}]`, count + 1, snapshot);
  while (list.count > max) list = list.withoutOldest();
  return list;
}
