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
  capabilities(): BackendCapabilities;
  /** The handle the opened folder's listing keeps for an entry, without reading the entry. */
  listedHandle(path: string): unknown;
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

/**
 * The handle of an entry of the opened folder as its listing has it; none where the listing keeps
 * none (in the shells an entry's path is its file) or no folder was listed yet.
 */
export function listedHandle(path: string): unknown {
  return loaded?.listedHandle(path);
}

/**
 * Whether two handles are of one file. The shells' handles are paths; a browser answers a new
 * handle object for every pick of a file, which only the handle itself can tell apart. No handle
 * is the same file as anything.
 */
export async function sameFile(held: unknown, other: unknown): Promise<boolean> {
  if (held == null || other == null) return false;
  if (held === other) return true;
  if (typeof (held as FileSystemHandle).isSameEntry !== 'function') return false;
  return (held as FileSystemHandle).isSameEntry(other as FileSystemHandle).catch(() => false);
}

let untitledCount = 0;

/** A new empty untitled record; numbers grow for the page's life and are never reused. */
export function makeUntitled(): FileRecord {
  untitledCount += 1;
  return { name: `untitled-${untitledCount}`, path: `untitled:${untitledCount}`, content: '' };
}
