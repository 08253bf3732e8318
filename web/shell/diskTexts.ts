// What the page knows each file on disk to hold, by the handle it reads and writes the file with:
// the text it read or wrote there last, the texts of its writes under way, and those of writes that
// failed since, which may have landed all the same. Any other text found there was put there by
// another program. Texts that differ only in their line ends are one text here.
import { sameFile, mayBeSameFile } from './files';
import { sameLines } from './lineEnds';

interface Account {
  settled: string | null;
  underWay: string[];
  failed: Set<string>;
}

const accounts = new Map<unknown, Account>();

function accountOf(handle: unknown): Account {
  let account = accounts.get(handle);
  if (!account) {
    account = { settled: null, underWay: [], failed: new Set() };
    accounts.set(handle, account);
  }
  return account;
}

/** The file holds `text` now: just read, or a write of it answered. */
export function noteDiskText(handle: unknown, text: string): void {
  if (handle == null) return;
  const account = accountOf(handle);
  account.settled = text;
  account.failed.clear();
}

/** The text the page last read or wrote in the file of `handle`; null when it knows none. */
export function lastDiskText(handle: unknown): string | null {
  return accounts.get(handle)?.settled ?? null;
}

/** The file came in with `text` as last read or written, unless the page knows it already. */
export function firstDiskText(handle: unknown, text: string): void {
  if (handle != null && !accounts.has(handle)) noteDiskText(handle, text);
}

/**
 * The file of `from` is written through `to` from now on: what the page read or wrote through
 * `from`, or may have written there, counts as its own through `to` too.
 */
export function carryDiskTexts(from: unknown, to: unknown): void {
  const known = accounts.get(from);
  if (!known || to == null) return;
  const account = accountOf(to);
  account.settled ??= known.settled;
  for (const text of [known.settled, ...known.underWay, ...known.failed]) if (text !== null) account.failed.add(text);
}

/** A write of `text` starts; the answer says whether it landed. */
export function noteWriteStarted(handle: unknown, text: string): (landed: boolean) => void {
  const account = accountOf(handle);
  account.underWay.push(text);
  return (landed) => {
    account.underWay.splice(account.underWay.indexOf(text), 1);
    if (landed) noteDiskText(handle, text);
    else account.failed.add(text);
  };
}

function holds(account: Account | undefined, text: string): boolean {
  if (account === undefined) return false;
  const known = (own: string | null) => own !== null && sameLines(own, text);
  return known(account.settled) || account.underWay.some(known) || [...account.failed].some(known);
}

/**
 * Whether `text`, found on disk in the file of `handle`, is one the page read or wrote there:
 * through this handle, or through another of the same file (a Save As through a picker's).
 */
export async function isOwnDiskText(handle: unknown, text: string): Promise<boolean> {
  if (holds(accounts.get(handle), text)) return true;
  for (const [other, account] of accounts) {
    if (mayBeSameFile(other, handle) && holds(account, text) && (await sameFile(other, handle))) return true;
  }
  return false;
}
