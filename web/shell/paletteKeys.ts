// The keys typed between asking for the command palette and its input taking the focus: the
// palette may still be loading, or waiting for its frame. They are kept from the editor and go
// into the query, so the first keys after Mod-K are never typed into the file.
import { holdKeys, type KeyHold } from './heldKeys';
import { paletteOpen } from './store';

let hold: KeyHold | null = null;

/** Starts keeping the keys; answers what stops it when the palette closes before its input took the focus. */
export function holdPaletteKeys(): () => void {
  const own = holdKeys((key) => {
    if (key === 'Escape') paletteOpen.value = false;
  });
  hold = own;
  return () => {
    own.end();
    if (hold === own) hold = null;
  };
}

/** The keys held so far, for the input that takes the focus now; keys typed later go to it. */
export function takePaletteKeys(): string {
  const keys = hold?.end() ?? [];
  hold = null;
  let typed = '';
  for (const key of keys) {
    if (key === 'Backspace') typed = typed.slice(0, -1);
    else if ([...key].length === 1) typed += key;
  }
  return typed;
}
