// The two ways the active file is saved on the user's word: the explicit save (Mod-S, and
// Mod-Shift-S for a new target) and the restore of a version from its history.
import { contentOf, diskWriteBusy, persistFile, storeSavedText, writeAtOnce, writeInTurn } from '../account/savePipeline';
import { isReadOnlySessionFile } from '../account/collabSession';
import { saveFileAs, type FileRecord } from '../shell/files';
import { displayName } from '../shell/paths';
import { moveToSavedFile } from '../shell/renameFile';
import { noteDiskText } from '../shell/diskTexts';
import {
  activePath,
  buffers,
  currentEditor,
  getBuffer,
  getFileRecord,
  isPathTaken,
  storeFileRecord,
  whileHeld,
  withFileAt,
  type FileAt,
} from '../shell/store';
import { keepSnapshot } from '../vcs/localStore';
import { markClean } from './dirtyMarks';
import { showTextOnDisk, shownText } from './shownEditor';
import { flushEditorSave } from './useFileEditor';

const UNTITLED_NAME = /^untitled-\d+$/;

/**
 * Keeps the record that a save through a picker answered, by which file the saved file is:
 * - the same file open or known in the workspace (the file itself, or another tab's): its record
 *   and handle stay, and it takes the text; another tab's file shows it unless typed in since,
 *   its old text kept as a version;
 * - another file: an untitled file, which had no place, moves to it; for any other file its record
 *   takes the writes made from now on under the file's own path, or under a path no file answers
 *   to; under another file's path it would take that file's saves.
 * `rewrite` says whether the saved file's writes made before may still land after the text.
 * Answers the path the text is under now.
 */
function keepPickedRecord(
  path: string,
  record: FileRecord | undefined,
  saved: FileRecord,
  at: FileAt,
  text: string,
  rewrite: boolean,
  buffersBefore: ReadonlyMap<string, string>,
): string {
  if (at.file === 'other') {
    const untitled = record?.handle == null && UNTITLED_NAME.test(displayName(path));
    if (untitled && saved.handle != null && moveToSavedFile(path, saved)) return saved.path;
    if (saved.path === path || !isPathTaken(saved.path)) storeFileRecord(saved);
    return path;
  }
  const held = getFileRecord(at.path) as FileRecord;
  storeFileRecord({ ...held, content: text });
  noteDiskText(held.handle, text);
  const newest = at.path !== path && getBuffer(at.path) !== null ? takeTextWritten(at.path, text, buffersBefore.get(at.path)) : text;
  // Its write under way may land after the picker's, through another handle, and one waiting
  // would; typing kept over the text written must reach the disk after it. The file's newest
  // text is written again in their turn, in the waiting one's place.
  if (rewrite || newest !== text) void writeInTurn(at.path, newest);
  return path;
}

/**
 * Another tab's file took `text` through a Save As: its old text is kept as a version, and it
 * takes the text, its editor too where shown, unless typed in since the Save As began (its buffer
 * is no longer `before`, or its editor no longer has the text it took); then the typing, which is
 * newer, stays, and the text written is kept as a version instead. Answers the file's newest text.
 */
function takeTextWritten(path: string, text: string, before: string | undefined): string {
  const own = contentOf(path);
  keepSnapshot(path, own);
  if ((before !== undefined && own !== before) || !showTextOnDisk(path, text)) {
    keepSnapshot(path, text);
    return shownText(path) ?? own;
  }
  storeSavedText(path, text);
  return text;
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
  // What every file holds now, to tell typing in the file the picker answers that came meanwhile.
  const buffersBefore = buffers.peek();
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
    // The picked file holds the text now, whichever file of the workspace it turns out to be.
    if (saved) noteDiskText(saved.handle, text);
  }
  if (!saved || !held()) return;
  const written = saved;
  // Text typed while the write was under way is newer than what was written: it keeps the mark,
  // and its buffer is left to the pending debounced save.
  const typedSince = () => {
    const now = currentEditor.peek();
    return (now && now === editor ? now.state.doc.toString() : contentOf(path)) !== text;
  };
  const finish = (typed: boolean, savedPath: string) => {
    if (typed) return;
    storeSavedText(savedPath, text);
    markClean(savedPath);
  };
  // A write through the handle has stored its answer itself.
  if (throughHandle) return finish(typedSince(), path);
  await withFileAt(written.path, written.handle, (at) => {
    if (!held()) return;
    const typed = typedSince();
    // Of the file itself picked again, newer text typed since is written after the picker's anyway.
    const rewrite = at.file !== 'other' && (at.path === path ? behind && !typed : diskWriteBusy(at.path));
    finish(typed, keepPickedRecord(path, record, written, at, text, rewrite, buffersBefore));
  });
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
