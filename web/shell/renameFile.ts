// Renames in the workspace only. A rename moves the file's buffer to the new path, so a file the
// workspace holds no text for yet gets it first: an entry of the opened folder is read from disk
// with its record, a sample file takes its sample text. An entry that cannot be read keeps its
// name, since under the new path it would open empty and be read where no file exists.
import { batch } from '@preact/signals';
import { contentOf, diskWriteAnswered, diskWriteBusy, moveSaves } from '../account/savePipeline';
import { takeEditorText } from '../editor/useFileEditor';
import { listedLinkTarget, type FileRecord } from './files';
import { carryDiskTexts, noteDiskText } from './diskTexts';
import { baseName } from './paths';
import {
  canMoveOntoEntry,
  canRename,
  getBuffer,
  getFileRecord,
  isOtherEntryOf,
  isPathHeld,
  moveOntoOwnPath,
  readFolderEntry,
  renameDemoFile,
  renameListedEntry,
  renameHeldPath,
  renameListedFile,
  renamePath,
  samplePathOf,
  setBuffer,
  storeFileRecord,
  whileHeld,
  whileListed,
  withEntryFile,
  withFileAt,
} from './store';

/**
 * Moves a path with the text its editor shows: what was typed in the last moments has not reached
 * the buffer yet, and the save that would take it there finds the old path gone. Answers the text
 * moved and whether that save was still waiting (it is dropped, for the caller to save the text
 * under the new path), or null when the path cannot move there.
 */
function moveWithEditorText(oldPath: string, newPath: string, move: () => void, allowed: boolean): { text: string; savePending: boolean } | null {
  if (!allowed) return null;
  const shown = takeEditorText(oldPath, newPath);
  batch(() => {
    if (shown) setBuffer(oldPath, shown.text);
    move();
  });
  return { text: contentOf(newPath), savePending: shown?.savePending === true };
}

/**
 * A file that had no place on disk, saved to one: the workspace moves to the saved file as a
 * rename would, so what is typed next reaches it. Answers false, moving nothing, when the saved
 * file's path is already taken.
 */
export function moveToSavedFile(oldPath: string, saved: FileRecord): boolean {
  return renameWithSaves(oldPath, saved.path, () => {
    renamePath(oldPath, saved.path);
    storeFileRecord(saved);
  });
}

/**
 * A rename: the file's saves go with it to the new path, `allowed` unless taken. Answers false
 * when it cannot move there. `writing` when a write of the file was still under way or waiting
 * under a handle it gives up, whose text is saved again under the new one.
 */
function renameWithSaves(oldPath: string, newPath: string, move: () => void, allowed = canRename(oldPath, newPath), writing = false): boolean {
  const moved = moveWithEditorText(oldPath, newPath, move, allowed);
  if (moved) moveSaves(oldPath, newPath, moved.text, moved.savePending || writing);
  return moved !== null;
}

/**
 * The file of an entry of the opened folder, open under a link that folder lists, moves to the
 * path of the file the link leads to, with its typing and saves, so that each entry is then known
 * by what it is: the link's goes or is renamed alone, the file's acts on the file. Answers once the
 * writes made through the link are answered. A file open under no such link, or one that leads
 * nowhere, stays as it is.
 */
export async function moveOffLink(entryPath: string): Promise<void> {
  const held = await withEntryFile(entryPath, (at) => (at.file === 'open' ? getFileRecord(at.path) : undefined));
  const target = held ? await listedLinkTarget(held.handle) : null;
  if (!held || target === null) return;
  const moved = await withEntryFile(entryPath, (at) => {
    if (at.file !== 'open' || getFileRecord(at.path)?.handle !== held.handle) return false;
    const own = { ...(getFileRecord(at.path) as FileRecord), name: baseName(target), path: target, handle: target };
    carryDiskTexts(held.handle, target);
    return renameWithSaves(at.path, target, () => moveOntoOwnPath(at.path, own), canMoveOntoEntry(at.path, target), diskWriteBusy(at.path));
  });
  if (!moved) return;
  await diskWriteAnswered(held);
  carryDiskTexts(held.handle, target);
}

/** A file of the OPEN tree: the workspace holds its text already. */
export function renameOpenFile(oldPath: string, newPath: string): void {
  renameWithSaves(oldPath, newPath, () => renameHeldPath(oldPath, newPath));
}

/**
 * An entry of the opened folder: its own file, wherever it is open, moves to the new path with the
 * entry. One that is not open is read first; one that is another file than the one holding its
 * path (a file of that name in another folder of one name, or a file whose workspace name another
 * took) is renamed alone, and the file holding the path keeps it. One deleted or renamed while it
 * was read stays as it went.
 */
export async function renameFolderEntry(oldPath: string, newPath: string): Promise<void> {
  if (!canRename(oldPath, newPath)) return;
  await moveOffLink(oldPath);
  const read = await withEntryFile(oldPath, (at) => {
    // A link to a file held elsewhere, or the file a link held leads to, is renamed alone.
    if (isOtherEntryOf(oldPath, at)) {
      renameListedEntry(oldPath, newPath);
      return null;
    }
    if (at.file === 'open') {
      renameEntryFile(oldPath, at.path, newPath);
      return null;
    }
    // Whether another file holds the path is known as the entry is asked about, not after its read.
    const another = at.file === 'other' && isPathHeld(oldPath);
    const held = whileHeld(oldPath);
    const listed = whileListed(oldPath);
    return { another, stillWanted: () => held() && listed() };
  });
  if (!read) return;
  const record = await readFolderEntry(oldPath);
  if (!record || !read.stillWanted()) return;
  if (read.another) return renameListedFile(oldPath, newPath, record);
  await withFileAt(record.path, record.handle, (at) => {
    if (!read.stillWanted()) return;
    // Opened meanwhile, the text the workspace holds now wins over the one just read.
    const path = at.file === 'other' ? oldPath : at.path;
    if (getBuffer(path) === null) {
      batch(() => {
        setBuffer(path, record.content);
        if (at.file === 'other') storeFileRecord(record);
        else noteDiskText(getFileRecord(path)?.handle, record.content);
      });
    }
    renameEntryFile(oldPath, path, newPath);
  });
}

/** The entry of `entryPath` and its file, held under `filePath`, move to `newPath` together. */
function renameEntryFile(entryPath: string, filePath: string, newPath: string): void {
  renameWithSaves(filePath, newPath, () => renamePath(filePath, newPath, entryPath));
}

export function renameSampleFile(shownPath: string, newPath: string): void {
  renameWithSaves(shownPath, newPath, () => {
    if (getBuffer(shownPath) === null) setBuffer(shownPath, contentOf(samplePathOf(shownPath)));
    renameDemoFile(shownPath, newPath);
  });
}
