// The shared state of the interface: workspace, interface state and the saved
// preferences. Every action replaces a collection instead of changing it, so
// readers of the signal see the change.
import type { EditorView } from '@codemirror/view';
import { batch, signal } from '@preact/signals';
import { forgetCloudSaveOutcome, moveCloudSaveOutcome } from '../account/cloudFiles';
import type { LanguageId } from '../editor/languages';
import { markClean } from '../editor/dirtyMarks';
import { shownText } from '../editor/shownEditor';
import { closeRepository, openRepository } from '../vcs/git';
import { keepSnapshot } from '../vcs/localStore';
import { demoFilePaths, shownSamplePath } from './demoTree';
import {
  knownSameFile,
  listedHandle,
  makeUntitled,
  mayBeSameEntry,
  mayBeSameFile,
  openFolderEntry,
  readOnDisk,
  sameEntry,
  sameFile,
  type FileRecord,
  type FolderEntry,
  type FolderListing,
} from './files';
import { firstDiskText, noteDiskText } from './diskTexts';
import { displaceHolder, displacedOrHeld, endTenure, whileHeld } from './pathHolders';
import { baseName } from './paths';
import { isMobileShell } from './platform';

export { pathTenure, whileHeld } from './pathHolders';
export { gitStatus, refreshGitStatus, repoRoot, repoRootOf, selectedGitFile } from '../vcs/git';
export {
  collabActive,
  collabFile,
  collabRole,
  collabRoom,
  collaborators,
  endCollabSession,
  linkRole,
  linkViewAccess,
  passcodeDraft,
  shareUrl,
  startCollabSession,
  syncServerUrl,
} from '../account/collabSession';

export interface OpenTab {
  path: string;
  /** Edits not yet saved by an explicit save. */
  dirty: boolean;
}

export interface RecentFile {
  path: string;
  /** When it was last opened, in milliseconds since the epoch. */
  ts: number;
}

export type ViewId = 'editor' | 'diff' | 'devices';
export type MobileTab = 'files' | 'editor' | 'changes' | 'sync';
export type Theme = 'dark' | 'light';

/** Caret position; both counted from 1. */
export interface CursorPosition {
  ln: number;
  col: number;
}

export const DEFAULT_ACCENT = '#ff6400';
export const NARROW_WIDTH = 640;
const MAX_RECENT = 8;
/** The sample project's file that every page starts with. */
export const FIRST_SAMPLE_PATH = 'src/predict.ts';

const THEME_KEY = 'tovren.theme';
const ACCENT_KEY = 'tovren.accent';
const AUTO_SYNC_KEY = 'tovren.autoSync';

export function readPref(key: string, fallback: string): string {
  try {
    return localStorage.getItem(key) ?? fallback;
  } catch {
    return fallback;
  }
}

export function writePref(key: string, text: string): void {
  try {
    localStorage.setItem(key, text);
  } catch {
    // Storage refused: the value lives in memory for this page only.
  }
}

function isNarrowWindow(): boolean {
  const width = typeof window === 'undefined' ? 0 : window.innerWidth;
  return width > 0 && width < NARROW_WIDTH;
}

// Any other stored text would match neither theme's rules and leave every colour unset.
function savedTheme(): Theme {
  return readPref(THEME_KEY, 'dark') === 'light' ? 'light' : 'dark';
}

export const theme = signal<Theme>(savedTheme());
export const accent = signal(readPref(ACCENT_KEY, DEFAULT_ACCENT));
export const narrow = signal(isNarrowWindow());

export const autoSync = signal(readPref(AUTO_SYNC_KEY, 'true') !== 'false');

export const sidebarOpen = signal(!isNarrowWindow());
export const paletteOpen = signal(false);
export const settingsOpen = signal(false);
export const activeView = signal<ViewId>('editor');
export const mobileTab = signal<MobileTab>('files');
export const markdownMode = signal<'preview' | 'source'>('preview');
export const diffLayout = signal<'split' | 'inline'>('split');
export const cursorPosition = signal<CursorPosition>({ ln: 9, col: 28 });
export const detectedLanguage = signal<LanguageId>('typescript');
/** Pinned in the status bar's picker; null follows detection. */
export const manualLanguage = signal<LanguageId | null>(null);
export const versionHistoryRequest = signal(false);
export const searchRequest = signal(false);
export const currentEditor = signal<EditorView | null>(null);

export const activePath = signal(FIRST_SAMPLE_PATH);
export const openTabs = signal<OpenTab[]>([{ path: FIRST_SAMPLE_PATH, dirty: false }]);
export const dirtyPaths = signal<ReadonlySet<string>>(new Set());
export const buffers = signal<ReadonlyMap<string, string>>(new Map());
export const fileRecords = signal<ReadonlyMap<string, FileRecord>>(new Map());
export const openedFolder = signal<FolderListing | null>(null);
/** Newest first. */
export const recentFiles = signal<RecentFile[]>([]);
export const demoDeletions = signal<ReadonlySet<string>>(new Set());
/** Sample path as the sample project has it -> its current path. */
export const demoRenames = signal<ReadonlyMap<string, string>>(new Map());
/** Folders made in the interface; they exist only here, never on disk. */
export const createdFolders = signal<ReadonlySet<string>>(new Set());

export function applyTheme(value: Theme): void {
  if (typeof document === 'undefined') return;
  document.documentElement.setAttribute('data-theme', value);
}

export function applyAccent(colour: string): void {
  if (typeof document === 'undefined') return;
  document.documentElement.style.setProperty('--accent', colour);
}

export function setTheme(value: Theme): void {
  theme.value = value;
  applyTheme(value);
  writePref(THEME_KEY, value);
}

export function setAccent(colour: string): void {
  accent.value = colour;
  applyAccent(colour);
  writePref(ACCENT_KEY, colour);
}

export function setAutoSync(on: boolean): void {
  autoSync.value = on;
  writePref(AUTO_SYNC_KEY, on ? 'true' : 'false');
}

/** Follows the window width; the explorer keeps whatever state it had. */
export function updateNarrow(): void {
  const next = isNarrowWindow();
  if (next !== narrow.value) narrow.value = next;
}

export function toggleSidebar(): void {
  sidebarOpen.value = !sidebarOpen.value;
}

export function setView(view: ViewId): void {
  activeView.value = view;
}

export function setActivePath(path: string): void {
  activePath.value = path;
}

export function pushRecent(path: string): void {
  const others = recentFiles.value.filter((entry) => entry.path !== path);
  recentFiles.value = [{ path, ts: Date.now() }, ...others].slice(0, MAX_RECENT);
}

export function openPath(path: string): void {
  batch(() => {
    addTab(path);
    activePath.value = path;
    activeView.value = 'editor';
    if (narrow.value) sidebarOpen.value = false;
    if (isMobileShell) mobileTab.value = 'editor';
    pushRecent(path);
  });
}

/** Gives the path a tab, if it has none, without showing it. */
function addTab(path: string): void {
  if (!openTabs.value.some((tab) => tab.path === path)) {
    openTabs.value = [...openTabs.value, { path, dirty: dirtyPaths.value.has(path) }];
  }
}

/** Shows the path, or only gives it a tab when a later choice of the user is shown. */
function openShown(path: string, show: boolean): void {
  if (show) openPath(path);
  else addTab(path);
}

export function setBuffer(path: string, text: string): void {
  buffers.value = new Map(buffers.value).set(path, text);
}

export function getBuffer(path: string): string | null {
  return buffers.value.get(path) ?? null;
}

/**
 * A new empty file, opened at once; in a folder when one is given. A number whose path a file
 * already answers to (one renamed onto it) is skipped: its text and record would be taken over.
 * Nothing is written anywhere.
 */
export function newUntitledFile(folder?: string): FileRecord {
  const untitledPath = (record: FileRecord) => (folder ? `${folder.replace(/\/+$/, '')}/${record.name}` : record.path);
  let record = makeUntitled();
  while (isPathTaken(untitledPath(record))) record = makeUntitled();
  const path = untitledPath(record);
  setBuffer(path, '');
  openPath(path);
  return { ...record, path };
}

export function normalizeFolderPath(text: string): string {
  return text
    .trim()
    .replace(/\\/g, '/')
    .split('/')
    .map((segment) => segment.trim())
    .filter((segment) => segment !== '')
    .join('/');
}

export function createFolder(text: string): string | null {
  const folder = normalizeFolderPath(text);
  if (!folder) return null;
  createdFolders.value = new Set(createdFolders.value).add(folder);
  return folder;
}

export function deleteFolder(folder: string): void {
  const inside = `${folder}/`;
  createdFolders.value = new Set(
    [...createdFolders.value].filter((path) => path !== folder && !path.startsWith(inside)),
  );
  for (const path of [...buffers.value.keys()]) {
    if (path.startsWith(inside)) closePath(path);
  }
}

export function storeFileRecord(record: FileRecord): void {
  fileRecords.value = new Map(fileRecords.value).set(record.path, record);
  firstDiskText(record.handle, record.content);
}

export function getFileRecord(path: string): FileRecord | undefined {
  return fileRecords.value.get(path);
}

/**
 * For what is made now for the file holding `path`, to act later: the path's record at that
 * moment while the file still holds the path, the record it held when another file took the path
 * from it, none once it gave the path up.
 */
export function recordOfHolder(path: string): () => FileRecord | undefined {
  return displacedOrHeld(path, () => fileRecords.peek().get(path));
}

/**
 * For a write made now for the file holding `path`: the record to write it through at its turn.
 * The file keeps the record it has now: the path's record while the file holds the path, the one
 * it held when another file took the path from it, none once it gave the path up. A record of
 * another file that a Save As put under the path since takes only the writes made after it.
 */
export function recordWhileHeld(path: string): () => FileRecord | undefined {
  const made = fileRecords.peek().get(path);
  const ofHolder = recordOfHolder(path);
  return () => {
    const now = ofHolder();
    return now && now.handle !== made?.handle ? made : now;
  };
}

/** Whether a record of the workspace writes through the handle. */
export function isFileHeld(handle: unknown): boolean {
  return [...fileRecords.peek().values()].some((record) => record.handle === handle);
}

/** The workspace still knows the path: as a tab, a buffer or a file record. */
export function isPathHeld(path: string): boolean {
  return buffers.peek().has(path) || fileRecords.peek().has(path) || openTabs.peek().some((tab) => tab.path === path);
}

/**
 * Which file a path means to a file that comes in under it (a pick, an entry of the opened folder,
 * a Save As target). A file is open at most once, so the same file open anywhere wins:
 * - "open": the same file, open under `path` (the incoming path, or another one) with its buffer,
 *   editor and saves;
 * - "known": the same file, known under `path` only by its record (a Save As wrote it), with no
 *   text here yet;
 * - "other": another file, or none, holds the incoming path, and the file is nowhere here.
 */
export type FileAt = { file: 'open' | 'known'; path: string } | { file: 'other' };

/** Of the handles asked, by handle, whether each is of the file coming in. */
type SameFileAnswers = ReadonlyMap<unknown, boolean>;

/**
 * The rule, from the records as they are now: the same file open under the incoming path, open
 * under another path, known under the incoming path, known under another, else another file.
 * Undefined while a handle that only a browser can compare has not been asked, unless the same
 * file is found open.
 */
function decideFileAt(path: string, handle: unknown, answers: SameFileAnswers | null): FileAt | undefined {
  if (handle == null) return { file: 'other' };
  const same: string[] = [];
  let unasked = false;
  for (const [held, record] of fileRecords.peek()) {
    if (record.handle == null) continue;
    if (knownSameFile(record.handle, handle)) same.push(held);
    else if (mayBeSameFile(record.handle, handle)) {
      if (answers && !answers.has(record.handle)) unasked = true;
      else if (answers?.get(record.handle)) same.push(held);
    }
  }
  const open = buffers.peek();
  const openAt = same.includes(path) && open.has(path) ? path : same.find((held) => open.has(held));
  if (openAt !== undefined) return { file: 'open', path: openAt };
  // A file is open at most once: one found open decides before the handles not asked yet.
  if (unasked) return undefined;
  const knownAt = same.includes(path) ? path : same[0];
  return knownAt === undefined ? { file: 'other' } : { file: 'known', path: knownAt };
}

/** The rule without asking anything: only a handle known to be the file's is the same file. */
function fileAtNow(path: string, handle: unknown): FileAt {
  return decideFileAt(path, handle, null) as FileAt;
}

/**
 * Runs `act` with which file `path` means to a file coming in with `handle`, in the same turn as
 * the rule looks at the records. A browser answers whether two handles are of one file only
 * later, so the records are looked at again once it has: a record that came in, moved or left
 * meanwhile is asked about or counted as it is then.
 */
export async function withFileAt<T>(path: string, handle: unknown, act: (at: FileAt) => T): Promise<T> {
  const answers = new Map<unknown, boolean>();
  for (;;) {
    const at = decideFileAt(path, handle, answers);
    if (at) return act(at);
    const unasked = [...new Set([...fileRecords.peek().values()].map((record) => record.handle))].filter(
      (held) => mayBeSameFile(held, handle) && !knownSameFile(held, handle) && !answers.has(held),
    );
    const same = await Promise.all(unasked.map((held) => sameFile(held, handle)));
    unasked.forEach((held, i) => answers.set(held, same[i]));
  }
}

/**
 * A file that another file displaces from its path keeps what it has typed through its record; one
 * without a handle to write it through keeps it as a version of the path instead, unless it shows
 * the text it last read. Its editor's text, which its buffer lags by up to the save delay.
 */
function keepTypingOffDisk(path: string, held: FileRecord | undefined): void {
  if (held?.handle != null) return;
  const typed = shownText(path) ?? buffers.peek().get(path);
  if (typed !== undefined && typed !== (held?.content ?? '')) keepSnapshot(path, typed);
}

/**
 * Opens a file come in under its path, by the rule of `FileAt`: the file open somewhere is shown
 * there as it is; the same file known only by its record opens there with the text just read and
 * keeps the record's handle, so its writes stay in one queue; another file takes the path, and
 * the file that held it keeps its record for the writes made for it. The record is kept with or
 * without a handle: a text read from disk is never replaced by a cloud copy of its name.
 */
export function openFileRecord(record: FileRecord, at = fileAtNow(record.path, record.handle), show = true): void {
  batch(() => {
    if (at.file === 'open') {
      openShown(at.path, show);
      return;
    }
    if (at.file === 'known') {
      const held = getFileRecord(at.path) as FileRecord;
      setBuffer(at.path, record.content);
      storeFileRecord({ ...held, content: record.content });
      noteDiskText(held.handle, record.content);
      openShown(at.path, show);
      return;
    }
    if (isPathHeld(record.path)) {
      const held = fileRecords.value.get(record.path);
      keepTypingOffDisk(record.path, held);
      displaceHolder(record.path, held);
      forgetCloudSaveOutcome(record.path);
      // The file coming in is as it was read: the unsaved mark is the other file's.
      markClean(record.path);
    }
    setBuffer(record.path, record.content);
    storeFileRecord(record);
    noteDiskText(record.handle, record.content);
    openShown(record.path, show);
  });
}

/**
 * Opens a file just read, once the rule has asked whether it is one the workspace holds; not when
 * `stillWanted` says by then that it must not come in. Answers the path it is open under, or null.
 */
export function openIncomingFile(record: FileRecord, stillWanted = () => true, shows = () => true): Promise<string | null> {
  return withFileAt(record.path, record.handle, (at) => {
    if (!stillWanted()) return null;
    openFileRecord(record, at, shows());
    return at.file === 'other' ? record.path : at.path;
  });
}

/** The handles of entries renamed here: the back-end's listing knows them under their old paths. */
const renamedEntryHandles = new WeakMap<FolderEntry, unknown>();

/**
 * The handle of an entry of the opened folder, without reading it: that of the file it was renamed
 * with here, else the one its listing keeps; none where no folder was listed.
 */
export function entryHandle(entry: FolderEntry): unknown {
  return renamedEntryHandles.get(entry) ?? listedHandle(entry.path);
}

/**
 * Reads an entry of the opened folder: through the handle of the file it was renamed with here,
 * whose name on disk is not its path, else as its listing has it. Null when it cannot be read.
 */
export async function readFolderEntry(path: string): Promise<FileRecord | null> {
  const entry = openedFolder.peek()?.entries.find((listed) => listed.path === path);
  const handle = entry && renamedEntryHandles.get(entry);
  if (handle == null) return openFolderEntry(path).catch(() => null);
  const record = { name: baseName(path), path, content: '', handle };
  const content = await readOnDisk(record).catch(() => null);
  return content === null ? null : { ...record, content };
}

function handleOfEntryAt(path: string): unknown {
  const entry = openedFolder.peek()?.entries.find((listed) => listed.path === path);
  return entry ? entryHandle(entry) : listedHandle(path);
}

/**
 * The path the file of an entry of the opened folder is open under, where that is known without
 * asking anything: the listing's handle is that of a file open, or the listing keeps none and the
 * entry's path has text. Null otherwise.
 */
export function entryOpenAt(path: string): string | null {
  const listed = handleOfEntryAt(path);
  if (listed == null) return buffers.peek().has(path) ? path : null;
  const at = fileAtNow(path, listed);
  return at.file === 'open' ? at.path : null;
}

/**
 * Runs `act` with which file an entry of the opened folder is, by the same rule, from its handle
 * in the listing and without reading the entry. An entry the listing has no handle for yet is
 * the file holding its path.
 */
export function withEntryFile<T>(path: string, act: (at: FileAt) => T): Promise<T> {
  const listed = handleOfEntryAt(path);
  if (listed != null) return withFileAt(path, listed, act);
  const held = fileRecords.peek().get(path);
  if (buffers.peek().has(path)) return Promise.resolve(act({ file: 'open', path }));
  return Promise.resolve(act(held ? { file: 'known', path } : { file: 'other' }));
}

/**
 * Whether the entry of the opened folder listed under `path`, found to be the file `at` names, is
 * another entry of that file than the one it is held by: a link to it, or the file a link it is
 * held by leads to. Deleting or renaming that entry leaves the file held as it is.
 */
export function isOtherEntryOf(path: string, at: FileAt): boolean {
  if (at.file === 'other') return false;
  const listed = handleOfEntryAt(path);
  const held = fileRecords.peek().get(at.path)?.handle;
  return listed != null && held != null && !knownSameFile(listed, held) && !mayBeSameEntry(listed, held);
}

/**
 * For a read of an entry started now: answers true while the listing still has that entry. An
 * entry deleted or renamed meanwhile, or a folder opened in its place, must not come back. A path
 * that is no entry of the listing (a read asked for elsewhere) is not held to it.
 */
export function whileListed(path: string): () => boolean {
  const entry = openedFolder.peek()?.entries.find((listed) => listed.path === path);
  return () => !entry || ((openedFolder.peek()?.entries.includes(entry) ?? false) && !entriesBeingRemoved.has(entry));
}

/** Entries of the opened folder whose file is being removed from disk. */
const entriesBeingRemoved = new Set<FolderEntry>();

/**
 * Marks entries of the opened folder whose file is being removed from disk, so that no read of
 * them started before opens it; answers what to do at the removal's answer: the entries leave the
 * listing once the file is gone, and stay listed where it could not go.
 */
export function removingEntries(entries: readonly FolderEntry[]): (removed: boolean) => void {
  for (const entry of entries) entriesBeingRemoved.add(entry);
  return (removed) => {
    for (const entry of entries) entriesBeingRemoved.delete(entry);
    if (removed) dropListedEntries(entries);
  };
}

// Whether a file already answers to the path anywhere the user can see or reach it: with text,
// a record or a tab, as an entry of the opened folder, or as a file of the sample tree.
export function isPathTaken(path: string): boolean {
  return (
    buffers.value.has(path) ||
    fileRecords.value.has(path) ||
    openTabs.value.some((tab) => tab.path === path) ||
    (openedFolder.value?.entries.some((entry) => entry.path === path) ?? false) ||
    demoFilePaths.some((sample) => shownSamplePath(sample, demoDeletions.value, demoRenames.value) === path)
  );
}

// A rename onto a taken path would overwrite that file's text or show the name twice.
export function canRename(oldPath: string, newPath: string): boolean {
  return newPath !== '' && newPath !== oldPath && !isPathTaken(newPath);
}

/**
 * The opened folder's entry of `oldPath` is listed under `newPath`, named after it, with its file's
 * handle: the one given, else the one it has.
 */
export function renameListedEntry(oldPath: string, newPath: string, handle?: unknown): void {
  const folder = openedFolder.value;
  const entry = folder?.entries.find((listed) => listed.path === oldPath);
  if (!folder || !entry) return;
  const renamed = { name: baseName(newPath), path: newPath };
  const known = handle ?? entryHandle(entry);
  if (known != null) renamedEntryHandles.set(renamed, known);
  openedFolder.value = { ...folder, entries: folder.entries.map((listed) => (listed === entry ? renamed : listed)) };
}

/**
 * The opened folder no longer lists these entries, where it still does: a folder opened since
 * keeps its own entries of the same paths.
 */
function dropListedEntries(gone: readonly FolderEntry[]): void {
  const folder = openedFolder.value;
  if (folder?.entries.some((entry) => gone.includes(entry))) {
    openedFolder.value = { ...folder, entries: folder.entries.filter((entry) => !gone.includes(entry)) };
  }
}

/**
 * Whether the opened folder's entry `entry` is the file held under `path` by `record`: its handle
 * is that file's, or none is known for it and so it is the file holding its path. Undefined while
 * only a browser can tell.
 */
function isListedFileNow(entry: FolderEntry, path: string, record: FileRecord | undefined): boolean | undefined {
  const listed = entryHandle(entry);
  if (listed == null) return entry.path === path;
  if (knownSameFile(listed, record?.handle)) return true;
  return mayBeSameEntry(listed, record?.handle) ? undefined : false;
}

/**
 * The entries of the opened folder that are the file held under `path` by `record`: the one listed
 * under its path when it keeps no handle, and any whose listing keeps that file's handle; a link
 * to the file is an entry of its own.
 * The browser is asked where only it can tell; the file may have left the workspace by its answer.
 */
export async function entriesOfFile(path: string, record: FileRecord | undefined): Promise<FolderEntry[]> {
  const entries = openedFolder.peek()?.entries ?? [];
  const answers = await Promise.all(
    entries.map((entry) => isListedFileNow(entry, path, record) ?? sameEntry(entryHandle(entry), record?.handle)),
  );
  return entries.filter((_, i) => answers[i]);
}

/**
 * Moves the workspace state of a file to a new path; nothing is renamed on disk. Its entry of the
 * opened folder, where one listed under `entryPath` is given, takes the new path too.
 */
export function renamePath(oldPath: string, newPath: string, entryPath?: string): void {
  if (canRename(oldPath, newPath)) movePath(oldPath, newPath, entryPath);
}

/**
 * Whether a file can move from `oldPath` onto `newPath` as its own path on disk: one nothing
 * answers to, or that only an entry of the opened folder lists (its own).
 */
export function canMoveOntoEntry(oldPath: string, newPath: string): boolean {
  const listed = openedFolder.value?.entries.some((entry) => entry.path === newPath) ?? false;
  return canRename(oldPath, newPath) || (newPath !== oldPath && listed && !isPathHeld(newPath));
}

/** The file held under `oldPath` moves to its own path on disk, with `record` to write it by. */
export function moveOntoOwnPath(oldPath: string, record: FileRecord): void {
  if (!canMoveOntoEntry(oldPath, record.path)) return;
  batch(() => {
    movePath(oldPath, record.path);
    storeFileRecord(record);
  });
}

function movePath(oldPath: string, newPath: string, entryPath?: string): void {
  const name = baseName(newPath);
  batch(() => {
    if (buffers.value.has(oldPath)) {
      const next = new Map(buffers.value);
      const text = next.get(oldPath) as string;
      next.delete(oldPath);
      buffers.value = next.set(newPath, text);
    }
    const record = fileRecords.value.get(oldPath);
    if (record) {
      const next = new Map(fileRecords.value);
      next.delete(oldPath);
      fileRecords.value = next.set(newPath, { ...record, name, path: newPath });
    }
    if (openTabs.value.some((tab) => tab.path === oldPath)) {
      openTabs.value = openTabs.value.map((tab) => (tab.path === oldPath ? { ...tab, path: newPath } : tab));
    }
    if (dirtyPaths.value.has(oldPath)) {
      const next = new Set(dirtyPaths.value);
      next.delete(oldPath);
      dirtyPaths.value = next.add(newPath);
    }
    if (entryPath !== undefined) renameListedEntry(entryPath, newPath, record?.handle);
    if (activePath.value === oldPath) activePath.value = newPath;
    endTenure(oldPath, newPath);
    moveCloudSaveOutcome(oldPath, newPath);
  });
}

/**
 * Renames a file the workspace holds. Its entry of the opened folder, the one listed under the old
 * path, goes with it only when it is that file: at once where that is known, else once the browser
 * has answered, if the file holds the new path still and the entry is still listed.
 */
export function renameHeldPath(oldPath: string, newPath: string): void {
  if (!canRename(oldPath, newPath)) return;
  const record = fileRecords.peek().get(oldPath);
  const entry = openedFolder.peek()?.entries.find((listed) => listed.path === oldPath);
  const own = entry && isListedFileNow(entry, oldPath, record);
  renamePath(oldPath, newPath, own ? oldPath : undefined);
  if (!entry || own !== undefined) return;
  void sameEntry(entryHandle(entry), record?.handle).then((same) => {
    const stillListed = openedFolder.peek()?.entries.includes(entry) ?? false;
    if (same && stillListed && fileRecords.peek().get(newPath)?.handle === record?.handle) renameListedEntry(oldPath, newPath, record?.handle);
  });
}

/**
 * Renames an entry that is another file than the one holding its path: the entry's file, as just
 * read, comes into the workspace under the new path, and the file holding the old path stays as
 * it is. Nothing is renamed on disk.
 */
export function renameListedFile(oldPath: string, newPath: string, record: FileRecord): void {
  if (!canRename(oldPath, newPath)) return;
  batch(() => {
    setBuffer(newPath, record.content);
    storeFileRecord({ ...record, name: baseName(newPath), path: newPath });
    renameListedEntry(oldPath, newPath, record.handle);
    endTenure(newPath);
  });
}

function without<T>(set: ReadonlySet<T>, item: T): ReadonlySet<T> {
  if (!set.has(item)) return set;
  const next = new Set(set);
  next.delete(item);
  return next;
}

function withoutKey<K, V>(map: ReadonlyMap<K, V>, key: K): ReadonlyMap<K, V> {
  if (!map.has(key)) return map;
  const next = new Map(map);
  next.delete(key);
  return next;
}

/**
 * Drops a file from the workspace; the neighbouring tab becomes active. The opened folder's
 * listing stays: it shows what is on disk.
 */
export function closePath(path: string): void {
  batch(() => {
    buffers.value = withoutKey(buffers.value, path);
    fileRecords.value = withoutKey(fileRecords.value, path);
    dirtyPaths.value = without(dirtyPaths.value, path);
    const index = openTabs.value.findIndex((tab) => tab.path === path);
    const remaining = openTabs.value.filter((tab) => tab.path !== path);
    if (index >= 0) openTabs.value = remaining;
    if (activePath.value === path && remaining.length > 0) {
      const next = index >= 0 && index < remaining.length ? remaining[index] : remaining[remaining.length - 1];
      activePath.value = next.path;
    }
    endTenure(path);
    forgetCloudSaveOutcome(path);
  });
}

/** The path a shown sample file has in the sample project. */
export function samplePathOf(shownPath: string): string {
  const earlier = [...demoRenames.value].find(([, current]) => current === shownPath);
  return earlier ? earlier[0] : shownPath;
}

export function renameDemoFile(oldPath: string, newPath: string): void {
  if (!canRename(oldPath, newPath)) return;
  const samplePath = samplePathOf(oldPath);
  batch(() => {
    // Moved first: once recorded, the new path counts as taken by the sample file itself.
    renamePath(oldPath, newPath);
    demoRenames.value = new Map(demoRenames.value).set(samplePath, newPath);
  });
}

export function deleteDemoFile(path: string): void {
  batch(() => {
    demoDeletions.value = new Set(demoDeletions.value).add(path);
    closePath(path);
  });
}

/**
 * Opens an entry of the opened folder. The entry's file, open under its path or another, is only
 * shown; any other is read. A file that cannot be read does not open: an empty buffer in its place
 * would be written over the real file by the next save. Nor does one whose path changed hands, or
 * whose entry left the listing, while it was read: deleted or renamed meanwhile, it must not come
 * back. Once `shows` says a later choice of the user is shown, the file only gets a tab. Answers
 * the path the file is open under, or null when it did not open.
 */
export async function openEntry(path: string, shows = () => true): Promise<string | null> {
  const opened = await withEntryFile(path, (at) => {
    if (at.file === 'open') {
      openShown(at.path, shows());
      return at.path;
    }
    const held = whileHeld(path);
    const listed = whileListed(path);
    return () => held() && listed();
  });
  if (typeof opened === 'string') return opened;
  const record = await readFolderEntry(path);
  // Opened meanwhile, by a second click or a pick, it is shown where it is open: the text typed
  // since stays.
  return record ? openIncomingFile(record, opened, shows) : null;
}

export function setOpenedFolder(listing: FolderListing): void {
  batch(() => {
    openedFolder.value = listing;
    openRepository(listing);
  });
}

/** Forgets the opened folder; its buffers and tabs stay. */
export function closeFolder(): void {
  batch(() => {
    openedFolder.value = null;
    closeRepository();
  });
}

applyTheme(theme.value);
applyAccent(accent.value);
