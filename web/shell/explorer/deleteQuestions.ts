// Every delete in the explorer asks first and acts only on a yes.
import { askConfirm } from '../askConfirm';
import { deleteEntry, openFolderEntry, type FileRecord } from '../files';
import { displayName } from '../paths';
import { closePath, deleteDemoFile, deleteFolder, getFileRecord, openedFolder } from '../store';

const fileQuestion = (name: string) => `Delete ${name}? This cannot be undone.`;

// The record that lets the back-end remove the file. An entry of the opened folder that was never
// opened has none yet; the question said it cannot be undone, so it is looked up to go from disk too.
async function recordOnDisk(path: string): Promise<FileRecord | null> {
  const record = getFileRecord(path);
  if (record) return record;
  if (!openedFolder.value?.entries.some((entry) => entry.path === path)) return null;
  return openFolderEntry(path).catch(() => null);
}

/** Deletes a file of the workspace, and from disk when the back-end can reach it. */
export async function confirmDeletePath(path: string): Promise<void> {
  if (!(await askConfirm(fileQuestion(displayName(path))))) return;
  const record = await recordOnDisk(path);
  // A refused or failed delete still takes the file out of the workspace.
  if (record?.handle != null) await deleteEntry(record).catch(() => false);
  closePath(path);
}

export async function confirmDeleteSampleFile(path: string, name: string): Promise<void> {
  if (await askConfirm(fileQuestion(name))) deleteDemoFile(path);
}

export async function confirmDeleteFolder(path: string, name: string): Promise<void> {
  if (await askConfirm(`Delete folder “${name}” and its contents?`)) deleteFolder(path);
}
