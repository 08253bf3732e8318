// Another program may change a file the editor has open: a git pull or checkout, a formatter,
// another editor. Right before a write through the file's handle the file is read, and a text the
// page does not know as its own is never written over without the user's word.
import { askConfirm } from '../shell/askConfirm';
import { isOwnDiskText, noteDiskText } from '../shell/diskTexts';
import { readOnDisk, type FileRecord } from '../shell/files';
import { sameLines } from '../shell/lineEnds';
import { collabActive, collabFile, getBuffer, getFileRecord, setBuffer, storeFileRecord } from '../shell/store';
import { markClean } from '../editor/dirtyMarks';
import { showTextOnDisk, shownText } from '../editor/shownEditor';
import { keepSnapshot, writeBufferCache } from '../vcs/localStore';

/**
 * What becomes of a write: it goes ahead; the disk holds its text already; the user keeps another
 * program's change, and the write and those waiting behind it are dropped; or the write is not
 * made over such a change, by a file that left its path or a page that is closing.
 */
export type DiskVerdict = 'write' | 'same' | 'keep' | 'skip';

const question = (name: string) =>
  `“${name}” was changed on disk since Tovren last read or saved it. Overwrite it with the text in the editor?`;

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

/** Asks in its turn, while the file still holds its path by then; false when it does not. */
function askOverwrite(name: string, holds: () => boolean): Promise<boolean | 'closing'> {
  const answer = questions.then((): Promise<boolean> | boolean | 'closing' => {
    if (isClosing) return 'closing';
    return holds() && askConfirm(question(name));
  });
  questions = answer.catch(() => undefined);
  return Promise.race([answer, closing]);
}

/**
 * The user keeps what another program put in the file of `path`: the buffer, the local cache and
 * the editor, where shown, take the disk text, the editor's own text kept first as a version, and
 * the unsaved mark goes, since the editor now equals the disk. In a collaboration session the
 * room keeps its text.
 */
function takeDiskText(path: string, record: FileRecord, diskText: string): void {
  noteDiskText(record.handle, diskText);
  if (collabActive.peek() && collabFile.peek() === path) return;
  const own = shownText(path) ?? getBuffer(path);
  if (own !== null) keepSnapshot(path, own);
  showTextOnDisk(path, diskText, true);
  setBuffer(path, diskText);
  writeBufferCache(path, diskText);
  storeFileRecord({ ...(getFileRecord(path) as FileRecord), content: diskText });
  markClean(path);
}

/**
 * Reads the file of `record`, held under `path`, right before `text` is written to it. A file that
 * no longer exists is written, recreating what the user is editing; one that holds a text the page
 * read or wrote there is written over; one that holds the text already is not written again.
 * Anything else, an unreadable file too, is an outside change: the user is asked, and the answer
 * counts only while the file still holds its path. At a close nothing is asked and the disk is
 * kept, the text to write kept as a version; so is the text of a file that another file took the
 * path from (`target` still answers its record), which no buffer holds any more.
 */
export async function checkDisk(path: string, text: string, record: FileRecord, target: () => FileRecord | undefined): Promise<DiskVerdict> {
  const { handle } = record;
  let onDisk: string | null | undefined;
  try {
    onDisk = await readOnDisk(record);
  } catch {
    onDisk = undefined;
  }
  // Line ends are the file's: a text that differs only in them is the text the disk holds.
  if (onDisk != null && sameLines(onDisk, text)) {
    noteDiskText(handle, onDisk);
    return 'same';
  }
  if (onDisk === null || (onDisk !== undefined && (await isOwnDiskText(handle, onDisk)))) return 'write';
  const holds = () => getFileRecord(path)?.handle === handle;
  const notHeld = (): DiskVerdict => {
    if (target() === record) keepSnapshot(path, text);
    return 'skip';
  };
  if (!holds()) return notHeld();
  const answer = await askOverwrite(record.name, holds);
  if (!holds()) return notHeld();
  if (answer === 'closing') {
    keepSnapshot(path, text);
    return 'skip';
  }
  if (answer) return 'write';
  if (onDisk !== undefined) takeDiskText(path, record, onDisk);
  return 'keep';
}
