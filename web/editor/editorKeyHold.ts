// The keys typed while a file is on its way into the editor (being read, or waiting for its
// editor): held, then typed into that file once it is there, so that none is lost and none
// reaches another file.
import { effect } from '@preact/signals';
import { persistFile, contentOf } from '../account/savePipeline';
import { holdKeys } from '../shell/heldKeys';
import { activePath, currentEditor } from '../shell/store';
import { markDirty } from './dirtyMarks';
import { shownEditor } from './shownEditor';
import { typeIntoEditor, typeIntoText } from './typeKeys';

export interface EditorKeyHold {
  /**
   * The file of `path` is there: the keys held go into it, into its editor once that is shown,
   * which then takes the focus, unless a later press took the keys; into its text when it is not
   * the file shown. Keys typed meanwhile are held until then.
   */
  release(path: string): void;
  /** Nothing came: the keys held go nowhere, and the editor shown takes the focus back. */
  drop(): void;
}

/** Starts holding the keys the editor would take; any other key is dropped, shortcuts act. */
export function holdEditorKeys(): EditorKeyHold {
  const hold = holdKeys();
  const intoText = (path: string) => {
    const keys = hold.end();
    if (keys.length === 0) return;
    markDirty(path);
    persistFile(path, typeIntoText(contentOf(path), keys));
  };
  return {
    release(path) {
      let done = false;
      const finish = (act: () => void) => {
        done = true;
        queueMicrotask(() => {
          stopWatching();
          act();
        });
      };
      const stopWatching = effect(() => {
        const view = currentEditor.value;
        if (done) return;
        if (activePath.value !== path) return finish(() => intoText(path));
        const shown = shownEditor();
        if (!view || shown?.path !== path || shown.view !== view) return;
        finish(() => {
          // Torn down meanwhile, it left its text in the buffer.
          if (shownEditor()?.view !== view) return intoText(path);
          const focus = hold.holds();
          typeIntoEditor(view, hold.end());
          if (focus) view.focus();
        });
      });
    },
    drop() {
      const focus = hold.holds();
      hold.end();
      if (focus) currentEditor.peek()?.focus();
    },
  };
}
