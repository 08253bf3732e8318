// The one editor of the pane: built for the active file on every change of it, fed to the save
// debounce and the status bar, and torn down when the pane leaves the file.
import type { EditorSelection, Text } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import type { RefObject } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import { refreshCleanFile } from '../account/cleanFileRefresh';
import { fetchCloudFile, markPageLeaving, sendWaitingCloudSaves } from '../account/cloudFiles';
import { contentOf, diskWritesOutstanding, retryFailedDiskWrites, saveForHolder } from '../account/savePipeline';
import { isWeb } from '../shell/platform';
import { currentEditor, cursorPosition, detectedLanguage, getFileRecord, pathTenure, whileHeld } from '../shell/store';
import { readBufferCache } from '../vcs/localStore';
import { isClaimedForCollab } from './collabClaim';
import { cancelEditorTimers, createEditorForPath } from './createEditor';
import { markDirty } from './dirtyMarks';
import { detectLanguage } from './languages';
import { debouncedSave, type DebouncedSave } from './saveDebounce';
import { hideEditor, showEditor, shownEditor, type ShownEditor } from './shownEditor';

const HAS_EXTENSION = /\.[A-Za-z0-9]+$/;

/** The save of the mounted editor, or of the one torn down last, whose save may still be under way. */
let latestSave: DebouncedSave | null = null;

/** The selection that the next editor of a path starts with: the file moved there from an editor. */
let carried: { path: string; selection: EditorSelection } | null = null;

/**
 * For a move of `path` to `newPath`: the text the mounted editor shows for it, which the buffer
 * lags by up to the save delay, and whether its save was still waiting. A waiting save is dropped,
 * since the caller saves the text itself under the new path; the caret goes with the file, so
 * typing goes on where it was. Null when no editor shows the path.
 */
export function takeEditorText(path: string, newPath: string): { text: string; savePending: boolean } | null {
  const shown = shownEditor();
  if (shown?.path !== path) return null;
  carried = { path: newPath, selection: shown.view.state.selection };
  return { text: shown.view.state.doc.toString(), savePending: shown.save.take() };
}

/**
 * Runs the editor's pending save now and answers when it has finished, so that what was typed in
 * the last moments is kept by whatever comes next (closing the window). Never rejects.
 */
export function flushEditorSave(): Promise<void> {
  return latestSave ? latestSave.flush() : Promise.resolve();
}

/** Whether the shown editor holds typing of a file with a handle that waits for the save pause. */
function typingOffDisk(): boolean {
  const shown = shownEditor();
  return shown !== null && shown.save.pending() && getFileRecord(shown.path)?.handle != null;
}

// The hosted page may go away with a save still pending: it is sent now, in a request that
// outlives the page. A page the browser kept and shows again saves in order as before. The disk
// cannot be written by a page that is going, so while a text has not reached it, the browser asks
// before the page goes; for a user who stays the pending save runs after its pause as ever, and a
// failed write is made again. (Run now, its cloud save would go in a request the leaving cuts off.)
if (isWeb && typeof window !== 'undefined') {
  window.addEventListener('beforeunload', (event) => {
    if (!typingOffDisk() && !diskWritesOutstanding()) return;
    event.preventDefault();
    retryFailedDiskWrites();
  });
  window.addEventListener('pagehide', () => {
    markPageLeaving(true);
    // The pending save replaces the text its file has waiting, then all that waits is sent.
    void flushEditorSave();
    sendWaitingCloudSaves();
  });
  window.addEventListener('pageshow', () => markPageLeaving(false));
}

/**
 * The editor for `path` inside `host`, or null until it exists. Right after a change of path it
 * may still be the torn-down one for a render: `currentEditor` always holds the live view.
 * `onText` hears the file's text at the start and after every change, as the editor's document:
 * turning it into one string is left to whoever needs it.
 */
export function useFileEditor(host: RefObject<HTMLElement>, path: string, onText: (doc: Text) => void): EditorView | null {
  const [editor, setEditor] = useState<EditorView | null>(null);
  // Another file taking the path gets an editor of its own, showing its own text.
  const tenure = pathTenure(path);

  useLayoutEffect(() => {
    const parent = host.current;
    if (!parent) return;
    parent.replaceChildren();
    const text = contentOf(path);
    detectedLanguage.value = detectLanguage(path, text);
    // A file without an extension is known by its text alone, so every edit may change it.
    const redetect = !HAS_EXTENSION.test(path);
    let view: EditorView;
    // A late save neither brings back a path the file has given up nor reaches a file that took
    // it; when another file took it, the text still reaches this file's own.
    const held = whileHeld(path);
    const saveText = saveForHolder(path);
    const save = debouncedSave(() => saveText(view.state.doc.toString()));
    latestSave = save;
    view = createEditorForPath(
      parent,
      path,
      text,
      (position) => {
        cursorPosition.value = position;
      },
      (edit) => {
        onText(view.state.doc);
        if (redetect) detectedLanguage.value = detectLanguage(path, view.state.doc.toString());
        if (!edit) return;
        markDirty(path);
        save.schedule();
      },
    );
    onText(view.state.doc);
    const carry = carried?.path === path ? carried.selection : null;
    carried = null;
    if (carry && carry.ranges.every((range) => range.to <= view.state.doc.length)) {
      view.dispatch({ selection: carry, scrollIntoView: true });
    }
    const mounted: ShownEditor = { path, view, save, taken: view.state.doc.toString() };
    showEditor(mounted);
    currentEditor.value = view;
    setEditor(view);
    view.focus();

    // The cloud copy is asked for only when this device has kept no text of the file, and never
    // for a file read from disk, with a handle or without: the copy of its bare name may be
    // another file's.
    let cloudMayApply = isWeb && readBufferCache(path) === null && getFileRecord(path) === undefined;
    if (cloudMayApply) {
      void fetchCloudFile(path).then((cloud) => {
        const content = cloud?.content;
        // The cloud copy counts only while the user has not typed and it says something new.
        if (!cloudMayApply || !held() || !content || content === text || view.state.doc.toString() !== text) return;
        if (isClaimedForCollab(view)) return;
        mounted.taken = content;
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: content } });
      });
    }

    // The file shown again, and again whenever the window gets the focus back, shows its disk.
    void refreshCleanFile(path);
    // Focus does not bubble: the window hears its own, not the editor's.
    const onWindowFocus = () => void refreshCleanFile(path);
    window.addEventListener('focus', onWindowFocus);

    return () => {
      window.removeEventListener('focus', onWindowFocus);
      cloudMayApply = false;
      hideEditor(mounted);
      // Edits of the last moments are saved now.
      void save.flush();
      cancelEditorTimers(view);
      view.destroy();
      if (currentEditor.peek() === view) currentEditor.value = null;
    };
  }, [path, tenure]);

  return editor;
}
