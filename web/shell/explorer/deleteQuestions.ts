// Every delete in the explorer asks first and acts only on a yes.
import { diskWriteAnswered } from '../../account/savePipeline';
import { askConfirm } from '../askConfirm';
import { deleteEntry, type FileRecord, type FolderEntry } from '../files';
import { displayName } from '../paths';
import { isWeb } from '../platform';
import { moveOffLink } from '../renameFile';
import {
  closePath,
  deleteDemoFile,
  deleteFolder,
  entryHandle,
  entriesOfFile,
  getFileRecord,
  isOtherEntryOf,
  isPathHeld,
  openedFolder,
  removingEntries,
  withEntryFile,
} from '../store';
import { tellUser } from '../tellUser';

const fileQuestion = (name: string) => `Delete ${name}? This cannot be undone.`;
const notDeleted = (name: string) => `${name} could not be deleted from disk.`;

/**
 * An entry of the opened folder with the handle its listing keeps, to remove its file by: the
 * file is never read for it, so one that cannot be read as text goes all the same.
 */
function listedRecord(entry: FolderEntry | undefined): FileRecord | null {
  const handle = entry ? entryHandle(entry) : undefined;
  return entry && handle != null ? { name: entry.name, path: entry.path, content: '', handle } : null;
}

const listedEntry = (path: string) => openedFolder.peek()?.entries.find((entry) => entry.path === path);

/**
 * Removes the file of `onDisk` from disk. Its entries of the opened folder leave the listing once
 * it is gone; where it cannot go, they stay and the page says so. In the browser the removal waits
 * for the write under way of the file held, whose close might make the file anew; the shell's file
 * system runs them in order itself.
 */
async function removeFromDisk(name: string, onDisk: FileRecord | null, held: FileRecord | undefined, entries: Promise<FolderEntry[]>): Promise<void> {
  if (onDisk?.handle == null) {
    const readOnly = isWeb && held !== undefined && held.handle == null;
    await tellUser(readOnly ? `The browser cannot delete ${name} from disk.` : notDeleted(name));
    return;
  }
  const answered = removingEntries(await entries);
  if (isWeb && held) await diskWriteAnswered(held);
  const removed = await deleteEntry(onDisk).catch(() => false);
  answered(removed);
  if (!removed) await tellUser(notDeleted(name));
}

/**
 * The file leaves the workspace first, so that no save still waiting, nor the editor's pending
 * one, writes it again after the removal; a refused or failed removal leaves it out all the same.
 * `onDisk` is the record to remove it with, the one it is held by unless given; `entries` its
 * entries of the opened folder, those that are its file unless given. A file never on disk (an
 * untitled or a sample file) only leaves the workspace.
 */
function deleteHeldFile(path: string, onDisk?: FileRecord | null, entries?: FolderEntry[]): Promise<void> {
  const held = getFileRecord(path);
  const record = onDisk === undefined ? (held ?? null) : onDisk;
  const listed = entries ? Promise.resolve(entries) : entriesOfFile(path, held);
  closePath(path);
  if (!record && !held && !entries) return Promise.resolve();
  return removeFromDisk(displayName(path), record, held, listed);
}

/** Deletes a file of the workspace, and from disk when the back-end can reach it. */
export async function confirmDeletePath(path: string): Promise<void> {
  if (await askConfirm(fileQuestion(displayName(path)))) await deleteHeldFile(path);
}

/**
 * Deletes an entry of the opened folder: its own file, wherever it is open, whose tab closes. One
 * that is another file than the one holding its path (a file of that name in another folder of
 * one name, or a file whose workspace name another took) goes alone: its file is removed and the
 * file holding the path stays open.
 */
export async function confirmDeleteEntry(path: string): Promise<void> {
  if (!(await askConfirm(fileQuestion(displayName(path))))) return;
  await moveOffLink(path);
  const entry = listedEntry(path);
  const own = entry ? [entry] : [];
  const done = await withEntryFile(path, (at) => {
    // Another file than the one held under its path, or another entry of the file held (a link to
    // it, or the file a link held leads to), goes alone.
    if (at.file === 'other' ? isPathHeld(path) : isOtherEntryOf(path, at)) {
      return removeFromDisk(displayName(path), listedRecord(entry), undefined, Promise.resolve(own));
    }
    if (at.file !== 'other' && at.path === path) return deleteHeldFile(path, getFileRecord(path) ?? listedRecord(entry), own);
    // The entry's own handle removes its file: the record it is open by may name it otherwise.
    if (at.file !== 'other') return deleteHeldFile(at.path, listedRecord(entry), own);
    return deleteHeldFile(path, listedRecord(entry), own);
  });
  await done;
}

export async function confirmDeleteSampleFile(path: string, name: string): Promise<void> {
  if (await askConfirm(fileQuestion(name))) deleteDemoFile(path);
}

export async function confirmDeleteFolder(path: string, name: string): Promise<void> {
  if (await askConfirm(`Delete folder “${name}” and its contents?`)) deleteFolder(path);
}
