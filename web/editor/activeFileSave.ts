// The two ways the active file is saved on the user's word: the explicit save (Mod-S, and
// Mod-Shift-S for a new target) and the restore of a version from its history.
import { contentOf, diskWriteBusy, persistFile, storeSavedText, writeAtOnce, writeInTurn } from '../account/savePipeline';
import { isReadOnlySessionFile } from '../account/collabSession';
import { saveFileAs, type FileRecord } from '../shell/files';
import { displayName } from '../shell/paths';
import { moveToSavedFile } from '../shell/renameFile';
import {
  activePath,
  checkHolder,
  currentEditor,
  fileAtPath,
  getBuffer,
  getFileRecord,
  isPathTaken,
  storeFileRecord,
  whileHeld,
  type HolderCheck,
} from '../shell/store';
import { keepSnapshot } from '../vcs/localStore';
import { markClean } from './dirtyMarks';
import { flushEditorSave } from './useFileEditor';

const UNTITLED_NAME = /^untitled-\d+$/;

/**
 * Keeps the record that a save through a picker answered. An untitled file, which had no place,
 * moves to the saved file; any other keeps its path, and what becomes of the saved file's path
 * follows which file that path means:
 * - the file the workspace holds there (the file itself, or another tab's): its record and handle
 *   stay, and another tab's file takes the text into its buffer, its old text kept as a version;
 * - another file: its record takes the writes made from now on under the file's own path, or
 *   under a path no file answers to; under another file's path it would take that file's saves.
 * `rewrite` says whether the picked file's writes made before may still land after the text.
 * Answers the path the text is under now.
 */
function keepPickedRecord(
  path: string,
  record: FileRecord | undefined,
  saved: FileRecord,
  check: HolderCheck,
  text: string,
  rewrite: boolean,
): string {
  const untitled = record?.handle == null && UNTITLED_NAME.test(displayName(path));
  if (untitled && saved.handle != null && moveToSavedFile(path, saved)) return saved.path;
  if (fileAtPath(saved.path, saved.handle, check) === 'other') {
    if (saved.path === path || !isPathTaken(saved.path)) storeFileRecord(saved);
    return path;
  }
  const held = getFileRecord(saved.path) as FileRecord;
  storeFileRecord({ ...held, content: text });
  if (saved.path !== path && getBuffer(saved.path) !== null) {
    keepSnapshot(saved.path, contentOf(saved.path));
    storeSavedText(saved.path, text);
  }
  // Its write under way may land after the picker's, through another handle, and one waiting
  // would: the text is written again in their turn, in the waiting one's place.
  if (rewrite) void writeInTurn(saved.path, text);
  return path;
}

/**
 * Writes the active file through its record's handle, or to a target the user picks. A cancelled
 * pick, a failed write and a write that newer text replaced while it waited change nothing, so
 * the unsaved mark stays; so does a write answered after the file gave up its path, which must
 * not bring that path back. After a save to a new place the tab and the buffer stay on the old
 * path (`keepPickedRecord`); an untitled file, which had no place, moves to the saved file instead.
 */
export async function saveActiveFile(saveAs: boolean): Promise<void> {
  const path = activePath.peek();
  const held = whileHeld(path);
  const editor = currentEditor.peek();
  const text = editor ? editor.state.doc.toString() : contentOf(path);
  const record = getFileRecord(path);
  const throughHandle = !saveAs && record?.handle != null;
  // Writes of the file under way or waiting now: the picker's write may overtake them.
  const behind = diskWriteBusy(path);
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
  const check = throughHandle ? null : await checkHolder(saved.path, saved.handle);
  if (!held()) return;
  // Text typed while the write was under way is newer than what was written: it keeps the mark,
  // and its buffer is left to the pending debounced save.
  const now = currentEditor.peek();
  const typedSince = (now && now === editor ? now.state.doc.toString() : contentOf(path)) !== text;
  // A write through the handle has stored its answer itself. Of the file itself picked again,
  // newer text typed since is written after the picker's anyway.
  const rewrite = saved.path === path ? behind && !typedSince : diskWriteBusy(saved.path);
  const savedPath = check ? keepPickedRecord(path, record, saved, check, text, rewrite) : path;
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
