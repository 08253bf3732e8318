// The editor the pane shows, as the rest of the interface may reach it: the path it shows, its
// save, and the text it last took from outside the editor.
import type { ChangeSpec } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { isClaimedForCollab } from './collabClaim';
import { takeOutsideText } from './createEditor';
import type { DebouncedSave } from './saveDebounce';

export interface ShownEditor {
  path: string;
  view: EditorView;
  save: DebouncedSave;
  /** The file's text when the editor was built, or one put in its place since, as the editor holds it. */
  taken: string;
}

let shown: ShownEditor | null = null;

export function shownEditor(): ShownEditor | null {
  return shown;
}

export function showEditor(editor: ShownEditor): void {
  shown = editor;
}

/** The editor is torn down; another may be shown already. */
export function hideEditor(editor: ShownEditor): void {
  if (shown === editor) shown = null;
}

/** What the editor showing `path` holds, which its buffer lags by up to the save delay; null when none does. */
export function shownText(path: string): string | null {
  return shown?.path === path ? shown.view.state.doc.toString() : null;
}

/**
 * A text that the file of `path` holds on disk now, put there or found there from outside the
 * editor. The editor showing the path takes it, unless something was typed there since it took
 * its text (`overTyping` takes it all the same) or the room of a session decides its text: then
 * the editor stays as it is and the answer is false. True when the editor shows the text, or no
 * editor shows the path. The take is no edit: the disk holds it already, so it is neither saved
 * nor marked unsaved, and a save waiting for the typing pause goes with the typing it replaces;
 * undoing cannot bring that typing back over the disk.
 */
export function showTextOnDisk(path: string, text: string, overTyping = false): boolean {
  if (shown?.path !== path) return true;
  const { view } = shown;
  if (isClaimedForCollab(view) || (!overTyping && view.state.doc.toString() !== shown.taken)) return false;
  // The editor joins lines with LF whatever ends them on disk.
  const lines = view.state.toText(text).toString();
  shown.taken = lines;
  shown.save.take();
  const doc = view.state.doc.toString();
  if (doc !== lines) takeOutsideText(view, changesBetween(doc, lines));
  return true;
}

/**
 * The changes from `doc` to `text` that keep what the two share at both ends, so that the caret
 * keeps its place: what differs is taken out, and the new text put in behind it, so a caret in
 * what was taken out stays in front of what comes in.
 */
function changesBetween(doc: string, text: string): ChangeSpec {
  let from = 0;
  while (from < doc.length && from < text.length && doc[from] === text[from]) from++;
  let end = 0;
  while (end < doc.length - from && end < text.length - from && doc[doc.length - 1 - end] === text[text.length - 1 - end]) end++;
  const to = doc.length - end;
  return [{ from, to }, { from: to, insert: text.slice(from, text.length - end) }];
}
