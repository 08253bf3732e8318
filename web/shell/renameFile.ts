// Renames in the workspace only. A rename moves the file's buffer to the new path, so a file the
// workspace holds no text for yet gets it first: an entry of the opened folder is read from disk
// with its record, a sample file takes its sample text. An entry that cannot be read keeps its
// name, since under the new path it would open empty and be read where no file exists.
import { batch } from '@preact/signals';
import { contentOf } from '../account/savePipeline';
import { openFolderEntry } from './files';
import {
  canRename,
  getBuffer,
  renameDemoFile,
  renamePath,
  samplePathOf,
  setBuffer,
  storeFileRecord,
} from './store';

export async function renameFolderEntry(oldPath: string, newPath: string): Promise<void> {
  if (!canRename(oldPath, newPath)) return;
  if (getBuffer(oldPath) === null) {
    const record = await openFolderEntry(oldPath).catch(() => null);
    if (!record) return;
    // Opened meanwhile: the text the workspace holds now wins over the one just read.
    if (getBuffer(oldPath) === null) {
      batch(() => {
        setBuffer(oldPath, record.content);
        storeFileRecord(record);
      });
    }
  }
  renamePath(oldPath, newPath);
}

export function renameSampleFile(shownPath: string, newPath: string): void {
  if (!canRename(shownPath, newPath)) return;
  batch(() => {
    if (getBuffer(shownPath) === null) setBuffer(shownPath, contentOf(samplePathOf(shownPath)));
    renameDemoFile(shownPath, newPath);
  });
}
