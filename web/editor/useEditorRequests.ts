// What the pane does to its editor on behalf of others: the highlighting of the chosen or
// detected language, and the search panel that the palette or the rail asks for.
import type { EditorView } from '@codemirror/view';
import { useEffect } from 'preact/hooks';
import { currentEditor, detectedLanguage, manualLanguage, searchRequest } from '../shell/store';
import { openEditorSearch, setEditorLanguage } from './createEditor';
import { loadLanguageSupport } from './languageSupport';

/** The language the pane shows the active file in: the manual choice, else the detected one. */
export function shownLanguage() {
  return manualLanguage.value ?? detectedLanguage.value;
}

const isLive = (editor: EditorView) => currentEditor.peek() === editor;

export function useLanguageHighlighting(editor: EditorView | null): void {
  const language = shownLanguage();
  useEffect(() => {
    if (!editor) return;
    let newest = true;
    loadLanguageSupport(language).then(
      (support) => {
        if (newest && isLive(editor)) setEditorLanguage(editor, support);
      },
      // Without its support the file shows unhighlighted.
      () => {},
    );
    return () => {
      newest = false;
    };
  }, [editor, language]);
}

/** A request made before the editor exists is answered as soon as it does. */
export function useSearchRequest(editor: EditorView | null): void {
  const requested = searchRequest.value;
  useEffect(() => {
    if (!requested || !editor || !isLive(editor)) return;
    editor.focus();
    openEditorSearch(editor);
    searchRequest.value = false;
  }, [requested, editor]);
}
