// Opens the search panel of the editor view, from outside the editor pane.
import { activeView, currentEditor, searchRequest, setView } from '../shell/store';
import { openEditorSearch } from './createEditor';

/** At once when the editor view shows an editor; otherwise once the pane has built one. */
export function showEditorSearch(): void {
  const editor = activeView.peek() === 'editor' ? currentEditor.peek() : null;
  if (editor) {
    editor.focus();
    openEditorSearch(editor);
    return;
  }
  setView('editor');
  searchRequest.value = true;
}
