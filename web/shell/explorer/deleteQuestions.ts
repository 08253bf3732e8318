// Every delete in the explorer asks first and acts only on a yes.
import { diskWriteAnswered } from '../../account/savePipeline';
import { askConfirm } from '../askConfirm';
import { deleteEntry, openFolderEntry, type FileRecord } from '../files';
import { displayName } from '../paths';
import { isWeb } from '../platform';
import {
  closePath,
  deleteDemoFile,
  deleteFolder,
  dropListedEntry,
  getFileRecord,
  isPathHeld,
  openedFolder,
  withEntryFile,
} from '../store';

const fileQuestion = (name: string) => `Delete ${name}? This cannot be undone.`;

// The record that lets the back-end remove the file, looked up while the workspace holds it. An
// entry of the opened folder that was never opened has none yet; the question said it cannot be
// undone, so it is looked up to go from disk too.
function recordOnDisk(path: string): Promise<FileRecord | null> {
  const record = getFileRecord(path);
  if (record) return Promise.resolve(record);
  if (!openedFolder.value?.entries.some((entry) => entry.path === path)) return Promise.resolve(null);
  return openFolderEntry(path).catch(() => null);
}

// In the browser the removal waits for the write under way of the file held, whose close might
// make the file anew; the shell's file system runs them in order itself.
async function removeFromDisk(record: Promise<FileRecord | null>, held: FileRecord | undefined): Promise<void> {
  const onDisk = await record;
  if (onDisk?.handle == null) return;
  if (isWeb && held) await diskWriteAnswered(held);
  await deleteEntry(onDisk).catch(() => false);
}

/**
 * The file leaves the workspace first, so that no save still waiting, nor the editor's pending
 * one, writes it again after the removal; a refused or failed removal leaves it out all the same.
 * `onDisk` is the record to remove it with, the one it is held by unless given; `entryPath` is
 * its entry of the opened folder, listed under its path unless given.
 */
function deleteHeldFile(path: string, onDisk = recordOnDisk(path), entryPath = path): Promise<void> {
  const held = getFileRecord(path);
  closePath(path, entryPath);
  return removeFromDisk(onDisk, held);
}

/** Deletes a file of the workspace, and from disk when the back-end can reach it. */
export async function confirmDeletePath(path: string): Promise<void> {
  if (await askConfirm(fileQuestion(displayName(path)))) await deleteHeldFile(path);
}

/**
 * Deletes an entry of the opened folder: its own file, wherever it is open, whose tab closes. One
 * that is another file than the one holding its path (a file of that name in another folder of
 * one name, or a file whose workspace name another took) goes alone: the listing drops it and its
 * file is removed, and the file holding the path stays open.
 */
export async function confirmDeleteEntry(path: string): Promise<void> {
  if (!(await askConfirm(fileQuestion(displayName(path))))) return;
  const done = await withEntryFile(path, (at) => {
    if (at.file !== 'other' && at.path === path) return deleteHeldFile(path);
    // The entry's own record removes its file: the one it is open by may name it otherwise.
    const record = openFolderEntry(path).catch(() => null);
    if (at.file !== 'other') return deleteHeldFile(at.path, record, path);
    dropListedEntry(path);
    return isPathHeld(path) ? removeFromDisk(record, undefined) : deleteHeldFile(path, record);
  });
  await done;
}

export async function confirmDeleteSampleFile(path: string, name: string): Promise<void> {
  if (await askConfirm(fileQuestion(name))) deleteDemoFile(path);
}

export async function confirmDeleteFolder(path: string, name: string): Promise<void> {
  if (await askConfirm(`Delete folder “${name}” and its contents?`)) deleteFolder(path);
}
