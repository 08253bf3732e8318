// Where the text of every edit and every save of a file ends up: the workspace buffer, the local
// cache, the last-save time and the version history on this device, then the cloud copy, the
// file on disk and the automatic push.
import { cloudLanguageOf, demoContent } from '../shell/demo';
import { lastDiskText, noteWriteStarted } from '../shell/diskTexts';
import { saveFile, type FileRecord } from '../shell/files';
import { inLineEndsOf } from '../shell/lineEnds';
import { getBuffer, getFileRecord, isFileHeld, recordOfHolder, recordWhileHeld, setBuffer, storeFileRecord, whileHeld } from '../shell/store';
import { markLastSynced, readBufferCache, recordSnapshot, writeBufferCache } from '../vcs/localStore';
import { scheduleAutoPush } from './autoPush';
import { cloudSaveWaiting, queueCloudSave } from './cloudFiles';
import { checkDisk, closeStarts, type DiskVerdict } from './outsideChanges';
import { createWriteQueue } from './writeQueue';

/** The text of a path: its buffer (an empty one counts), else its cached copy, else its sample text, else empty. */
export function contentOf(path: string): string {
  return getBuffer(path) ?? readBufferCache(path) ?? demoContent(path);
}

/** What every save keeps on this device, the explicit one and the debounced one alike. */
export function storeSavedText(path: string, text: string): void {
  setBuffer(path, text);
  // The cache first: when storage is full it is the current text that must fit.
  writeBufferCache(path, text);
  markLastSynced();
  recordSnapshot(path, text);
}

/** Disk writes, one queue per file written: the handle of its record, which a rename keeps. */
const diskWrites = createWriteQueue<unknown>();

/** The disk checks of the writes under way: a close answers once they are done. */
const checks = new Set<Promise<unknown>>();

/** Per file, by handle, the write that failed last, to be made again; one that lands since clears it. */
const failedWrites = new Map<unknown, () => void>();

/**
 * Writes through the record that `target` answers at the write's turn: a write waiting behind a
 * rename or a close finds none and is dropped; one of a file that another file took the path from
 * still goes to that file. The file is read first (`checkDisk`, which an `explicit` save passes
 * on): a change another program made is not written over unasked, and when it is kept, the writes
 * waiting behind are dropped too, and so is a failed write's retry. The answered record replaces
 * the old one only while the path still holds that old one. Answers it, or null when nothing was
 * written: the next save writes again.
 */
function writeToDisk(path: string, text: string, target: () => FileRecord | undefined, explicit: boolean): Promise<FileRecord | null> | null {
  const record = target();
  if (record?.handle == null) return null;
  const { handle } = record;
  const keepAnswer = (saved: FileRecord) => {
    failedWrites.delete(handle);
    if (getFileRecord(path) === record) storeFileRecord(saved);
    return saved;
  };
  const checked = checkDisk(path, text, record, target, explicit).catch((): DiskVerdict => 'skip');
  checks.add(checked);
  void checked.then(() => checks.delete(checked));
  return checked.then((verdict) => {
    if (verdict === 'keep') {
      diskWrites.dropWaiting(handle);
      failedWrites.delete(handle);
    }
    if (verdict === 'keep' || verdict === 'skip') return null;
    if (verdict === 'same') return keepAnswer({ ...record, content: text });
    // Closed or deleted while its file was read, it must not come back; renamed, it is the same file.
    if (target() === undefined && !isFileHeld(handle)) return null;
    // The editor's lines end in LF; the file keeps the line ends it has.
    const onDisk = inLineEndsOf(text, lastDiskText(handle));
    const landed = noteWriteStarted(handle, onDisk);
    return saveFile(record, onDisk).then(
      (saved) => {
        landed(true);
        return keepAnswer(saved);
      },
      () => {
        landed(false);
        failedWrites.set(handle, () => void queueDiskWrite(path, text, target, explicit));
        return null;
      },
    );
  });
}

/**
 * Queues a write of the file that holds `path` now (or held it when `target` was taken), in its
 * turn among that file's writes; `explicit` for one on the user's word. A file without a handle
 * has nothing to write: null at once.
 */
function queueDiskWrite(path: string, text: string, target = recordWhileHeld(path), explicit = false): Promise<FileRecord | null> {
  const handle = target()?.handle;
  if (handle == null) return Promise.resolve(null);
  let saved: FileRecord | null = null;
  const ran = diskWrites.enqueue(handle, () => writeToDisk(path, text, target, explicit)?.then((answer) => (saved = answer)) ?? null);
  return ran.then((done) => (done ? saved : null));
}

/**
 * The explicit save's write through the path's record, in its turn among the file's disk writes,
 * so no older text lands after it. Answers the written record; null when a newer write took its
 * place while it waited, when by its turn the file has given up the path, or when the write
 * failed.
 */
export function writeInTurn(path: string, text: string): Promise<FileRecord | null> {
  return queueDiskWrite(path, text, recordWhileHeld(path), true);
}

/**
 * A save through a picker, started at once: the browser grants its picker only right after the
 * key press. The file's later disk writes wait for it, since it may write the same file.
 */
export function writeAtOnce<T>(path: string, write: () => Promise<T>): Promise<T> {
  return diskWrites.startNow(getFileRecord(path)?.handle ?? path, write);
}

/**
 * The page is closing: every disk write waiting its turn starts now, beside those under way, and
 * nothing is asked any more. Answers once each has read the disk and gone to the back-end, or was
 * dropped.
 */
export async function startClosingDiskWrites(): Promise<void> {
  closeStarts();
  diskWrites.startWaiting();
  while (checks.size > 0) await Promise.all([...checks]);
}

/**
 * Whether a text of a file with a handle has not reached the disk yet: a write under way or
 * waiting, or one that failed of a file the workspace still holds.
 */
export function diskWritesOutstanding(): boolean {
  return diskWrites.isBusy() || [...failedWrites.keys()].some(isFileHeld);
}

/** Makes every failed disk write again, in its file's turn. */
export function retryFailedDiskWrites(): void {
  for (const retry of failedWrites.values()) retry();
}

/** Answers once every disk write queued so far has been answered or dropped. */
export function diskWritesSettled(): Promise<void> {
  return diskWrites.settled();
}

/** Whether a disk write of the file that holds `path` is under way or waits its turn. */
export function diskWriteBusy(path: string): boolean {
  const handle = getFileRecord(path)?.handle;
  return handle != null && diskWrites.isBusy(handle);
}

/** Answers once the record's file has no write under way any more: for a removal, which must come last. */
export function diskWriteAnswered(record: FileRecord): Promise<void> {
  return diskWrites.answered(record.handle);
}

/**
 * The debounced save of an edited file, and the save of a restored version. The local steps are
 * done on return; the cloud save and the disk write are queued, each on its own, so a slow service
 * never holds back the disk. Both belong to the file that holds the path now.
 */
export function persistFile(path: string, text: string): void {
  storeSavedText(path, text);
  queueCloudSave(path, text, cloudLanguageOf(path), whileHeld(path));
  void queueDiskWrite(path, text);
  scheduleAutoPush();
}

/**
 * The save of a text of the file that holds `path` now, to run later: the whole pipeline while the
 * file still holds the path. Once another file has taken the path only the file's own disk file is
 * written, since the name's buffer, cache, versions and cloud copy are the other file's; once the
 * file has given the path up, nothing.
 */
export function saveForHolder(path: string): (text: string) => void {
  const held = whileHeld(path);
  // The file the editor shows is the one holding the path until another takes it.
  const target = recordOfHolder(path);
  return (text) => {
    if (held()) return persistFile(path, text);
    void queueDiskWrite(path, text, target);
  };
}

/**
 * A file moved from `oldPath` to `newPath` in the workspace with `text`; `unsaved` when no save
 * has taken its last edits yet. Its saves still waiting under the old path were made while it held
 * that path, and are dropped at their turn, so the text is saved under the new one instead. The
 * record, and so the file on disk, moved too, with its writes under way. The new path is cached in
 * any case, so that the file shows its own text there and not a cloud copy of that name.
 */
export function moveSaves(oldPath: string, newPath: string, text: string, unsaved: boolean): void {
  const handle = getFileRecord(newPath)?.handle;
  const diskWaiting = handle != null && diskWrites.isWaiting(handle);
  if (unsaved || diskWaiting || cloudSaveWaiting(oldPath)) persistFile(newPath, text);
  else writeBufferCache(newPath, text);
}

const COLLAB_NAME_KEY = 'tovren.collab.name';

/** A fresh "User " name with a number drawn evenly from 1000 to 9999. */
function drawCollaboratorName(): string {
  return `User ${1000 + Math.floor(Math.random() * 9000)}`;
}

/** The name others see in a collaboration session: made once and kept on this device. */
export function collaboratorName(): string {
  try {
    const stored = localStorage.getItem(COLLAB_NAME_KEY);
    if (stored) return stored;
    const name = drawCollaboratorName();
    localStorage.setItem(COLLAB_NAME_KEY, name);
    return name;
  } catch {
    return drawCollaboratorName();
  }
}
