// The keys typed between asking for the command palette and its input taking the focus: the
// palette may still be loading, or waiting for its frame. They are kept from the editor and go
// into the query, so the first keys after Mod-K are never typed into the file.
import { paletteOpen } from './store';

let typed: string | null = null;

function onKeyDown(event: KeyboardEvent): void {
  // Shortcuts pass: Mod-K again closes the palette.
  if (event.ctrlKey || event.metaKey || event.altKey || typed === null) return;
  event.preventDefault();
  event.stopPropagation();
  if ([...event.key].length === 1) typed += event.key;
  else if (event.key === 'Backspace') typed = typed.slice(0, -1);
  else if (event.key === 'Escape') paletteOpen.value = false;
}

function stop(): void {
  typed = null;
  window.removeEventListener('keydown', onKeyDown, true);
}

/** Starts keeping the keys; answers what stops it when the palette closes before its input took the focus. */
export function holdPaletteKeys(): () => void {
  typed = '';
  window.addEventListener('keydown', onKeyDown, true);
  // What reaches the editor by other ways than keys (a paste, a composition) is kept out too.
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && focused.closest('.cm-editor')) focused.blur();
  return stop;
}

/** The keys held so far, for the input that takes the focus now; keys typed later go to it. */
export function takePaletteKeys(): string {
  const keys = typed ?? '';
  stop();
  return keys;
}
