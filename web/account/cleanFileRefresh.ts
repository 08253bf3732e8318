// A file with nothing unsaved has nothing to lose: shown again, or when the window gets the focus
// back, it shows what its disk holds now, unasked, after a git pull or a formatter. A file with
// typing not on disk yet is left to the check before its next write; so are a file gone from
// disk, one without a handle and one whose text the room of a session decides.
import { lastDiskText, noteDiskText } from '../shell/diskTexts';
import { readOnDisk } from '../shell/files';
import { keysHeld } from '../shell/heldKeys';
import { sameLines } from '../shell/lineEnds';
import { collabActive, collabFile, getBuffer, getFileRecord, whileHeld } from '../shell/store';
import { holdEditorKeys } from '../editor/editorKeyHold';
import { showTextOnDisk, shownEditor, shownText } from '../editor/shownEditor';
import { storeDiskText } from './outsideChanges';
import { diskWriteBusy } from './savePipeline';

/**
 * Whether the file of `handle`, held under `path`, has nothing unsaved: no write of it waits or is
 * under way, and what the user has of it is the text last read or written there.
 */
function nothingUnsaved(path: string, handle: unknown): boolean {
  const shown = shownEditor();
  if (diskWriteBusy(path) || (shown?.path === path && shown.save.pending())) return false;
  const own = shownText(path) ?? getBuffer(path);
  const last = lastDiskText(handle);
  return own !== null && last !== null && sameLines(own, last);
}

/**
 * Reads the file of `path` and shows its text there, when the file has nothing unsaved before and
 * after the read. Keys typed into its editor meanwhile wait for the read, and go in after it.
 */
export async function refreshCleanFile(path: string): Promise<void> {
  const record = getFileRecord(path);
  const inSession = () => collabActive.peek() && collabFile.peek() === path;
  if (record?.handle == null || inSession() || !nothingUnsaved(path, record.handle)) return;
  const { handle } = record;
  const shown = shownEditor();
  // Keys held already for the file on its way in go into it as they would.
  const hold = shown?.path === path && shown.view.hasFocus && !keysHeld() ? holdEditorKeys() : null;
  const held = whileHeld(path);
  let onDisk: string | null;
  try {
    onDisk = await readOnDisk(record);
  } catch {
    onDisk = null;
  }
  try {
    if (onDisk === null || !held() || getFileRecord(path)?.handle !== handle || inSession() || !nothingUnsaved(path, handle)) return;
    const own = shownText(path) ?? getBuffer(path);
    // Nothing is lost by the take: the editor holds the text the disk held.
    if (!showTextOnDisk(path, onDisk, true)) return;
    // The line ends too are the disk's, for the next write.
    noteDiskText(handle, onDisk);
    if (own !== null && sameLines(own, onDisk)) return;
    storeDiskText(path, record, onDisk);
  } finally {
    hold?.release(path);
  }
}
