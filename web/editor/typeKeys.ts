// Keys held for a file, typed into it afterwards as if they had reached it when typed: into its
// editor at the caret, through the editor's own key bindings and input handlers, or into its text
// when no editor shows it, where a new editor's caret would be.
import { EditorView, runScopeHandlers } from '@codemirror/view';

const isCharacter = (key: string) => [...key].length === 1;

/** Types the keys into the editor at its caret; a key the editor has no use for is dropped. */
export function typeIntoEditor(view: EditorView, keys: readonly string[]): void {
  for (const key of keys) {
    if (runScopeHandlers(view, new KeyboardEvent('keydown', { key }), 'editor') || !isCharacter(key)) continue;
    const { from, to } = view.state.selection.main;
    const typed = () => view.state.update(view.state.replaceSelection(key), { userEvent: 'input.type', scrollIntoView: true });
    if (!view.state.facet(EditorView.inputHandler).some((handler) => handler(view, from, to, key, typed))) view.dispatch(typed());
  }
}

/** The text with the keys typed at its start: characters, Enter, Backspace and Delete. */
export function typeIntoText(text: string, keys: readonly string[]): string {
  let before = '';
  let after = text;
  for (const key of keys) {
    if (isCharacter(key)) before += key;
    else if (key === 'Enter') before += '\n';
    else if (key === 'Backspace') before = before.replace(/[\s\S]$/u, '');
    else if (key === 'Delete') after = after.slice(1);
  }
  return before + after;
}
