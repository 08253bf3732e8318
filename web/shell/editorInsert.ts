// What the accessory bar does to the mounted editor: insert at the main selection, and the Tab
// key that accepts a suggestion, else jumps to the hinted spot, else indents.
import { EditorSelection } from '@codemirror/state';
import { editableEditor } from '../editor/editableEditor';
import { acceptGhostText, jumpToHint } from '../editor/ghostText';
import { currentEditor } from './store';

const TAB_TEXT = '  ';

/**
 * Replaces the main selection with `text` and leaves one caret `caret` units into it (after it
 * by default). A read-only editor takes nothing: the change would bypass its refusal of typing.
 */
export function insertAtCursor(text: string, caret?: number): void {
  const view = editableEditor();
  if (!view) return;
  const { from, to } = view.state.selection.main;
  view.dispatch({
    changes: { from, to, insert: text },
    selection: EditorSelection.cursor(from + (caret ?? text.length)),
    scrollIntoView: true,
    userEvent: 'input',
  });
  view.focus();
}

export function pressTabKey(): void {
  const view = currentEditor.peek();
  if (!view) return;
  if (acceptGhostText(view)) {
    view.focus();
    return;
  }
  if (jumpToHint(view)) return;
  insertAtCursor(TAB_TEXT);
}
