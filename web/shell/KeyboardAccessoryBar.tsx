// The row of keys that floats above the on-screen keyboard while an editor has the focus. Every
// key acts on the press and cancels it, so the editor keeps the focus and the keyboard stays up.
import type { ComponentChildren } from 'preact';
import { accessoryKeys } from './accessoryKeys';
import { insertAtCursor, pressTabKey } from './editorInsert';
import { HideKeyboardIcon } from './phoneIcons';
import { currentEditor } from './store';
import { useFocusInEditor } from './useFocusInEditor';
import { useKeyboardOffset } from './useKeyboardOffset';

/** Takes the focus out of the editor, its search panel included; the keyboard closes with it. */
function hideKeyboard(): void {
  const editor = currentEditor.peek()?.dom;
  const focused = document.activeElement;
  if (editor && focused instanceof HTMLElement && editor.contains(focused)) focused.blur();
}

interface KeyProps {
  class?: string;
  label?: string;
  onPress: () => void;
  children: ComponentChildren;
}

function AccessoryKey({ class: extra, label, onPress, children }: KeyProps) {
  return (
    <button
      type="button"
      class={`tv-accessory-key${extra ? ` ${extra}` : ''}`}
      aria-label={label}
      onMouseDown={(event) => {
        event.preventDefault();
        onPress();
      }}
    >
      {children}
    </button>
  );
}

export function KeyboardAccessoryBar() {
  const shown = useFocusInEditor();
  const offset = useKeyboardOffset();
  if (!shown) return null;
  return (
    <div
      class={`tv-accessory-bar${offset === 0 ? ' tv-accessory-bar-resting' : ''}`}
      style={{ bottom: `${offset}px` }}
      role="toolbar"
      aria-label="Keyboard accessory"
    >
      <div class="tv-accessory-row">
        <AccessoryKey class="tv-accessory-tab" onPress={pressTabKey}>
          Tab
        </AccessoryKey>
        {accessoryKeys.map((key) => (
          <AccessoryKey key={key.label} onPress={() => insertAtCursor(key.text, key.caret)}>
            {key.label}
          </AccessoryKey>
        ))}
      </div>
      <AccessoryKey class="tv-accessory-hide" label="Hide keyboard" onPress={hideKeyboard}>
        <HideKeyboardIcon size={20} />
      </AccessoryKey>
    </div>
  );
}
