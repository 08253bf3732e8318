// Opening what the user picks: a file into a tab, a folder into the explorer. A cancelled pick
// and a failed read change nothing.
import { openFile, openFolder } from './files';
import { checkHolder, openFileRecord, setOpenedFolder, setView } from './store';

/**
 * Opens a picked file. The file already open under its path, picked again, stays as it is: its
 * editor, its text and its saves go on. One a Save As wrote opens with the text it has on disk.
 */
export async function pickAndOpenFile(): Promise<void> {
  const record = await openFile().catch(() => null);
  if (!record) return;
  openFileRecord(record, await checkHolder(record.path, record.handle));
}

export async function pickAndOpenFolder(): Promise<void> {
  const listing = await openFolder().catch(() => null);
  if (!listing) return;
  setOpenedFolder(listing);
  setView('editor');
}
