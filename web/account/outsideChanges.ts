// Another program may change a file the editor has open: a git pull or checkout, a formatter,
// another editor. Right before a write through the file's handle the file is read, and a text the
// page does not know as its own, or a file gone, is never written over or brought back without
// the user's word.
import { askInBar } from './diskQuestion';
import { isOwnDiskText, noteDiskText } from '../shell/diskTexts';
import { readOnDisk, type FileRecord } from '../shell/files';
import { sameLines } from '../shell/lineEnds';
import { pathInFolder } from '../shell/paths';
import { collabActive, collabFile, getBuffer, getFileRecord, isFileHeld, openedFolder, repoRootOf, setBuffer, storeFileRecord } from '../shell/store';
import { markClean } from '../editor/dirtyMarks';
import { showTextOnDisk, shownText } from '../editor/shownEditor';
import { keepSnapshot, writeBufferCache } from '../vcs/localStore';

/**
 * What becomes of a write: it goes ahead; the disk holds its text already; the user keeps another
 * program's change, or the file's deletion, and the write and those waiting behind it are dropped;
 * or the write is not made: over such a change, by a file that left its path or a page that is
 * closing, or of a file the user keeps deleted.
 */
export type DiskVerdict = 'write' | 'same' | 'keep' | 'skip';

/** One question at a time: files changed together (a branch switch) are asked about in turn. */
let questions: Promise<unknown> = Promise.resolve();

/** Resolves once the page is closing: nobody may be there to answer, so nothing is asked. */
let closed: () => void;
const closing = new Promise<'closing'>((resolve) => (closed = () => resolve('closing')));
let isClosing = false;

export function closeStarts(): void {
  isClosing = true;
  closed();
}

/**
 * The files, by handle, that the user kept deleted: their saves after the typing pause write
 * nothing until an explicit save writes them again, or the file is back on disk.
 */
const keptDeleted = new Set<unknown>();

/**
 * Asks in its turn, while the file still holds its path by then; null when it does not, or no
 * longer does before the answer.
 */
function askAboutDisk(path: string, deleted: boolean, holds: () => boolean): Promise<boolean | null | 'closing'> {
  const answer = questions.then((): Promise<boolean | null | 'closing'> | null | 'closing' => {
    if (isClosing) return 'closing';
    return holds() ? askInBar(pathInFolder(path, repoRootOf(openedFolder.peek())), deleted, holds) : null;
  });
  questions = answer.catch(() => undefined);
  return Promise.race([answer, closing]);
}

/** The text the user has for `path` now: the editor's, which its buffer lags, else the buffer's. */
const ownText = (path: string) => shownText(path) ?? getBuffer(path);

/** The buffer, the local cache and the record of `path` take the text its file holds on disk. */
export function storeDiskText(path: string, record: FileRecord, diskText: string): void {
  setBuffer(path, diskText);
  writeBufferCache(path, diskText);
  storeFileRecord({ ...(getFileRecord(path) ?? record), content: diskText });
}

/**
 * The user keeps what another program put in the file of `path`: the buffer, the local cache and
 * the editor, where shown, take the disk text, the editor's own text kept first as a version, and
 * the unsaved mark goes, since the editor now equals the disk. In a collaboration session the
 * room keeps its text, and the disk's is kept as a version.
 */
function takeDiskText(path: string, record: FileRecord, diskText: string): void {
  if (collabActive.peek() && collabFile.peek() === path) {
    keepSnapshot(path, diskText);
    noteDiskText(record.handle, diskText);
    return;
  }
  noteDiskText(record.handle, diskText);
  const own = ownText(path);
  if (own !== null) keepSnapshot(path, own);
  showTextOnDisk(path, diskText, true);
  storeDiskText(path, record, diskText);
  markClean(path);
}

/** The user keeps the file deleted: the tab keeps its text, unsaved, and a version of it. */
function keepDeleted(path: string, handle: unknown, text: string): void {
  keptDeleted.add(handle);
  keepSnapshot(path, ownText(path) ?? text);
}

/** What the file holds on disk: its text, null when it is gone, undefined when it cannot be read. */
async function diskTextOf(record: FileRecord): Promise<string | null | undefined> {
  try {
    return await readOnDisk(record);
  } catch {
    return undefined;
  }
}

/**
 * Reads the file of `record`, held under `path`, right before `text` is written to it. One that
 * holds a text the page read or wrote there is written over; one that holds the text already is
 * not written again. Anything else, a file gone and an unreadable one too, is an outside change:
 * the user is asked, and the answer counts only while the file still holds its path; a file kept
 * is read again at the answer, and takes the disk as it is then. A file the user kept deleted is
 * written again by an explicit save (`explicit`) alone, unasked, until it is back on disk. At a
 * close nothing is asked and the disk is kept, the text to write kept as a version; so is the
 * text of a file that left its path while asked about, unless it was renamed, and of one that
 * another file took the path from (`target` still answers its record), which no buffer holds.
 */
export async function checkDisk(
  path: string,
  text: string,
  record: FileRecord,
  target: () => FileRecord | undefined,
  explicit: boolean,
): Promise<DiskVerdict> {
  const { handle } = record;
  const onDisk = await diskTextOf(record);
  // Back on disk, a file kept deleted is checked as any other.
  if (onDisk !== null) keptDeleted.delete(handle);
  // Line ends are the file's: a text that differs only in them is the text the disk holds.
  if (onDisk != null && sameLines(onDisk, text)) {
    noteDiskText(handle, onDisk);
    return 'same';
  }
  if (onDisk === null && keptDeleted.has(handle)) {
    if (explicit) keptDeleted.delete(handle);
    else if (isClosing) keepSnapshot(path, text);
    return explicit ? 'write' : 'skip';
  }
  if (onDisk != null && (await isOwnDiskText(handle, onDisk))) return 'write';
  const holds = () => getFileRecord(path)?.handle === handle;
  const notHeld = (): DiskVerdict => {
    if (target() === record || !isFileHeld(handle)) keepSnapshot(path, text);
    return 'skip';
  };
  if (!holds()) return notHeld();
  const answer = await askAboutDisk(path, onDisk === null, holds);
  if (answer === 'closing') {
    keepSnapshot(path, text);
    return 'skip';
  }
  if (answer === null || !holds()) return notHeld();
  if (answer) return 'write';
  const now = onDisk === null ? null : await diskTextOf(record);
  if (!holds()) return notHeld();
  if (now === null) keepDeleted(path, handle, text);
  else if (now !== undefined) takeDiskText(path, record, now);
  return 'keep';
}
