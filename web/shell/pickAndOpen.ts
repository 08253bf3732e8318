// Opening what the user picks: a file into a tab, a folder into the explorer. A cancelled pick
// and a failed read change nothing.
import { openFile, openFolder } from './files';
import { getFileRecord, openFileRecord, openPath, setOpenedFolder, setView } from './store';

/**
 * Whether two handles are of one file. The shells' handles are paths; a browser's pick answers a
 * new handle object every time, which only the handle itself can tell apart.
 */
async function sameFile(held: unknown, picked: unknown): Promise<boolean> {
  if (held === picked) return true;
  if (typeof (held as FileSystemHandle | null)?.isSameEntry !== 'function' || picked == null) return false;
  return (held as FileSystemHandle).isSameEntry(picked as FileSystemHandle).catch(() => false);
}

/**
 * Opens a picked file. The file already open under its path, picked again, stays as it is: its
 * editor, its text and its saves go on.
 */
export async function pickAndOpenFile(): Promise<void> {
  const record = await openFile().catch(() => null);
  if (!record) return;
  const held = getFileRecord(record.path)?.handle;
  if (held != null && (await sameFile(held, record.handle)) && getFileRecord(record.path)?.handle === held) {
    openPath(record.path);
    return;
  }
  openFileRecord(record);
}

export async function pickAndOpenFolder(): Promise<void> {
  const listing = await openFolder().catch(() => null);
  if (!listing) return;
  setOpenedFolder(listing);
  setView('editor');
}
