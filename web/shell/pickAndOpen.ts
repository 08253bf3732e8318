// Opening what the user picks: a file into a tab, a folder into the explorer. A cancelled pick
// and a failed read change nothing.
import { openFile, openFolder } from './files';
import { openIncomingFile, setOpenedFolder, setView } from './store';

/**
 * Opens a picked file. A file already open, under its path or another, picked again, is shown as
 * it is: its editor, its text and its saves go on. One a Save As wrote opens with the text it has
 * on disk.
 */
export async function pickAndOpenFile(): Promise<void> {
  const record = await openFile().catch(() => null);
  if (record) await openIncomingFile(record);
}

export async function pickAndOpenFolder(): Promise<void> {
  const listing = await openFolder().catch(() => null);
  if (!listing) return;
  setOpenedFolder(listing);
  setView('editor');
}
