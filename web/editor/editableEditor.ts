// The mounted editor when code may change its text: a change dispatched by code passes the
// editor's refusal of typing, so whoever edits on the user's behalf asks here first.
import type { EditorView } from '@codemirror/view';
import { currentEditor } from '../shell/store';

/** The current editor, or null when none is mounted or it is read-only (a view-only share). */
export function editableEditor(): EditorView | null {
  const view = currentEditor.peek();
  return view && !view.state.readOnly ? view : null;
}
