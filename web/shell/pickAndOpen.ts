// Opening what the user picks: a file into a tab, a folder into the explorer. A cancelled pick
// and a failed read change nothing.
import { openFile, openFolder } from './files';
import { openFileRecord, setOpenedFolder, setView } from './store';

export async function pickAndOpenFile(): Promise<void> {
  const record = await openFile().catch(() => null);
  if (record) openFileRecord(record);
}

export async function pickAndOpenFolder(): Promise<void> {
  const listing = await openFolder().catch(() => null);
  if (!listing) return;
  setOpenedFolder(listing);
  setView('editor');
}
