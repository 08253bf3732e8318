// The two ways the active file is saved on the user's word: the explicit save (Mod-S, and
// Mod-Shift-S for a new target) and the restore of a version from its history.
import { contentOf, diskWritesSettled, persistFile, storeSavedText } from '../account/savePipeline';
import { saveFile, saveFileAs } from '../shell/files';
import { displayName } from '../shell/paths';
import { isReadOnlySessionFile } from '../account/collabSession';
import { activePath, currentEditor, getFileRecord, storeFileRecord } from '../shell/store';
import { markClean } from './dirtyMarks';

/**
 * Writes the active file through its record's handle, or to a target the user picks. A cancelled
 * pick and a failed write change nothing, so the unsaved mark stays. After a save to a new place
 * the tab and the buffer stay on the old path; the new file's record is kept under its own path.
 */
export async function saveActiveFile(saveAs: boolean): Promise<void> {
  const path = activePath.peek();
  const editor = currentEditor.peek();
  const text = editor ? editor.state.doc.toString() : contentOf(path);
  // A debounced write of older text still under way would otherwise land after this one. Not
  // before a pick: the browser grants its picker only right after the key press.
  if (!saveAs) await diskWritesSettled();
  const record = getFileRecord(path);
  let saved;
  try {
    saved = !saveAs && record?.handle != null ? await saveFile(record, text) : await saveFileAs(displayName(path), text);
  } catch {
    return;
  }
  if (!saved) return;
  storeFileRecord(saved);
  // Text typed while the write was under way is newer than what was written: it keeps the mark,
  // and its buffer is left to the pending debounced save.
  const now = currentEditor.peek();
  const current = now && now === editor ? now.state.doc.toString() : contentOf(path);
  if (current !== text) return;
  storeSavedText(path, text);
  markClean(path);
}

/**
 * Replaces the active file's text in one edit, so it is marked unsaved, and saves it at once.
 * The file of a view-only session is refused: its text is the room's, not this user's to change;
 * so is an editor that takes no edits while its session waits for the room's text.
 */
export function restoreVersion(text: string): void {
  const editor = currentEditor.peek();
  if (isReadOnlySessionFile(activePath.peek()) || editor?.state.readOnly) return;
  editor?.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text } });
  persistFile(activePath.peek(), text);
}
