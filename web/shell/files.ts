// The file model and the facade over the two file back-ends: the back-end of the platform is
// loaded at the first file operation and shared by every caller for the page's life.
import { isWeb } from './platform';

export interface FileRecord {
  /** The file's name without folders. */
  name: string;
  /** Workspace path: the key of the file's buffer, tab and record. */
  path: string;
  /** The text as last read or written. */
  content: string;
  /**
   * Lets the back-end write the file again without asking: the operating-system path in the
   * shells, a file handle in the browser. Absent on untitled records and on files the browser
   * could only read through a file input or save through a download.
   */
  handle?: unknown;
}

export interface FolderEntry {
  name: string;
  path: string;
}

/** An opened folder and the files directly inside it, sorted by name. */
export interface FolderListing {
  name: string;
  entries: FolderEntry[];
}

export interface BackendCapabilities {
  open: boolean;
  save: boolean;
  folder: boolean;
}

/**
 * A cancelled picker answers null; other failures reject and their callers drop them, so
 * nothing is opened or saved. Folder entries answer null and deletes false on any failure.
 */
export interface FileBackend {
  openFile(): Promise<FileRecord | null>;
  saveFile(record: FileRecord, text: string): Promise<FileRecord>;
  saveFileAs(suggestedName: string, text: string): Promise<FileRecord | null>;
  openFolder(): Promise<FolderListing | null>;
  openFolderEntry(path: string): Promise<FileRecord | null>;
  deleteEntry(record: FileRecord): Promise<boolean>;
  /**
   * What the file of a record with a handle holds on disk now: its text, or null when no file is
   * there any more. Rejects when the file cannot be read as text.
   */
  readOnDisk(record: FileRecord): Promise<string | null>;
  capabilities(): BackendCapabilities;
  /** The handle the opened folder's listing keeps for an entry, without reading the entry. */
  listedHandle(path: string): unknown;
  /**
   * Where an entry the opened folder lists as a link leads, its links resolved: only the shells
   * tell links apart. Null for any other handle, and for a link that leads nowhere it may reach.
   */
  listedLinkTarget?(handle: unknown): Promise<string | null>;
}

let backend: Promise<FileBackend> | undefined;
/** The back-end once loaded: only a loaded one has listed a folder. */
let loaded: FileBackend | undefined;

/** One load per page; a failed load stays failed, so every later operation fails the same way. */
export function loadFileBackend(): Promise<FileBackend> {
  backend ??= (
    isWeb
      ? import('./webFileBackend').then((module) => module.web)
      : import('./nativeFileBackend').then((module) => module.nativeFileBackend)
  ).then((done) => (loaded = done));
  return backend;
}

export async function openFile(): Promise<FileRecord | null> {
  return (await loadFileBackend()).openFile();
}

export async function saveFile(record: FileRecord, text: string): Promise<FileRecord> {
  return (await loadFileBackend()).saveFile(record, text);
}

export async function saveFileAs(suggestedName: string, text: string): Promise<FileRecord | null> {
  return (await loadFileBackend()).saveFileAs(suggestedName, text);
}

export async function openFolder(): Promise<FolderListing | null> {
  return (await loadFileBackend()).openFolder();
}

export async function openFolderEntry(path: string): Promise<FileRecord | null> {
  return (await loadFileBackend()).openFolderEntry(path);
}

export async function deleteEntry(record: FileRecord): Promise<boolean> {
  return (await loadFileBackend()).deleteEntry(record);
}

export async function readOnDisk(record: FileRecord): Promise<string | null> {
  return (await loadFileBackend()).readOnDisk(record);
}

/**
 * The handle of an entry of the opened folder as its listing has it: in the shells its path, in
 * the browser the handle the listing found; none where no folder was listed yet.
 */
export function listedHandle(path: string): unknown {
  return loaded?.listedHandle(path);
}

export async function listedLinkTarget(handle: unknown): Promise<string | null> {
  return (await loadFileBackend()).listedLinkTarget?.(handle) ?? null;
}

const asksBrowser = (handle: unknown) => typeof (handle as FileSystemHandle | null)?.isSameEntry === 'function';
// In the shells a handle is the file's path.
const asksShell = (handle: unknown) => !isWeb && typeof handle === 'string';

/**
 * Whether two handles that differ may still name one entry on disk, which only a browser can tell,
 * and later: it answers a new handle object for every pick of a file. The shells' handles are
 * paths, of one entry only when their texts are equal.
 */
export function mayBeSameEntry(held: unknown, other: unknown): boolean {
  return held !== other && asksBrowser(held) && asksBrowser(other);
}

/**
 * Whether two handles that differ may still be of one file: of one entry, or, in the shells, two
 * paths of which one leads to the other through a link. Only the browser or the shell can tell.
 */
export function mayBeSameFile(held: unknown, other: unknown): boolean {
  return mayBeSameEntry(held, other) || (held !== other && asksShell(held) && asksShell(other));
}

/** Browser handles a browser has answered to be of one file, each with the others it was found to be. */
const foundSame = new WeakMap<object, WeakSet<object>>();

function noteSame(one: object, other: object): void {
  const known = foundSame.get(one) ?? new WeakSet<object>();
  foundSame.set(one, known.add(other));
}

/** Whether two handles are known to be of one entry without asking: equal, or answered so before. */
export function knownSameFile(held: unknown, other: unknown): boolean {
  if (held == null || other == null) return false;
  return held === other || (typeof held === 'object' && foundSame.get(held)?.has(other as object) === true);
}

/** Whether two handles name one entry on disk. No handle is the same entry as anything. */
export async function sameEntry(held: unknown, other: unknown): Promise<boolean> {
  if (knownSameFile(held, other)) return true;
  if (!mayBeSameEntry(held, other)) return false;
  const same = await (held as FileSystemHandle).isSameEntry(other as FileSystemHandle).catch(() => false);
  if (same) {
    noteSame(held as object, other as object);
    noteSame(other as object, held as object);
  }
  return same;
}

/**
 * Whether two handles are of one file. Two paths are asked about anew each time: a link may have
 * been made, moved or removed since.
 */
export async function sameFile(held: unknown, other: unknown): Promise<boolean> {
  if (held === other || !asksShell(held) || !asksShell(other)) return sameEntry(held, other);
  return (await import('./nativeFileBackend')).sameNativeFile(held as string, other as string);
}

let untitledCount = 0;

/** A new empty untitled record; numbers grow for the page's life and are never reused. */
export function makeUntitled(): FileRecord {
  untitledCount += 1;
  return { name: `untitled-${untitledCount}`, path: `untitled:${untitledCount}`, content: '' };
}
