// The two ways the active file is saved on the user's word: the explicit save (Mod-S, and
// Mod-Shift-S for a new target) and the restore of a version from its history.
import { contentOf, persistFile, storeSavedText, writeAtOnce, writeInTurn } from '../account/savePipeline';
import { isReadOnlySessionFile } from '../account/collabSession';
import { saveFileAs, type FileRecord } from '../shell/files';
import { displayName } from '../shell/paths';
import { moveToSavedFile } from '../shell/renameFile';
import { activePath, currentEditor, getFileRecord, isPathTaken, storeFileRecord, whileHeld } from '../shell/store';
import { keepSnapshot } from '../vcs/localStore';
import { markClean } from './dirtyMarks';
import { flushEditorSave } from './useFileEditor';

const UNTITLED_NAME = /^untitled-\d+$/;

/**
 * Keeps the record that a save through a picker answered. An untitled file, which had no place,
 * moves to the saved file; any other keeps its path. The record is stored under its own path only
 * where no other file answers to that path: it would take that file's later saves. Answers the
 * path the text is under now.
 */
function keepPickedRecord(path: string, record: FileRecord | undefined, saved: FileRecord): string {
  const untitled = record?.handle == null && UNTITLED_NAME.test(displayName(path));
  if (untitled && saved.handle != null && moveToSavedFile(path, saved)) return saved.path;
  if (saved.path === path || !isPathTaken(saved.path)) storeFileRecord(saved);
  return path;
}

/**
 * Writes the active file through its record's handle, or to a target the user picks. A cancelled
 * pick, a failed write and a write that newer text replaced while it waited change nothing, so
 * the unsaved mark stays; so does a write answered after the file gave up its path, which must
 * not bring that path back. After a save to a new place the tab and the buffer stay on the old
 * path and the new file's record is kept under its own path; an untitled file, which had no
 * place, moves to the saved file instead.
 */
export async function saveActiveFile(saveAs: boolean): Promise<void> {
  const path = activePath.peek();
  const held = whileHeld(path);
  const editor = currentEditor.peek();
  const text = editor ? editor.state.doc.toString() : contentOf(path);
  const record = getFileRecord(path);
  const throughHandle = !saveAs && record?.handle != null;
  let saved: FileRecord | null;
  if (throughHandle) {
    // The typing pause's save of this same text is queued first, so that it cannot take this
    // write's turn and leave the mark for nothing.
    void flushEditorSave();
    saved = await writeInTurn(path, text);
  } else {
    try {
      saved = await writeAtOnce(path, () => saveFileAs(displayName(path), text));
    } catch {
      return;
    }
  }
  if (!saved || !held()) return;
  // Text typed while the write was under way is newer than what was written: it keeps the mark,
  // and its buffer is left to the pending debounced save.
  const now = currentEditor.peek();
  const typedSince = (now && now === editor ? now.state.doc.toString() : contentOf(path)) !== text;
  // A write through the handle has stored its answer itself.
  const savedPath = throughHandle ? path : keepPickedRecord(path, record, saved);
  if (typedSince) return;
  storeSavedText(savedPath, text);
  markClean(savedPath);
}

/**
 * Replaces the active file's text in one edit, so it is marked unsaved, and saves it at once.
 * The text it replaces is kept as a version first: a save under 15 s after the newest version
 * recorded none, so nothing else may hold it. The file of a view-only session is refused: its
 * text is the room's, not this user's to change; so is an editor that takes no edits while its
 * session waits for the room's text.
 */
export function restoreVersion(text: string): void {
  const path = activePath.peek();
  const editor = currentEditor.peek();
  if (isReadOnlySessionFile(path) || editor?.state.readOnly) return;
  keepSnapshot(path, editor ? editor.state.doc.toString() : contentOf(path));
  editor?.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text } });
  persistFile(path, text);
}
