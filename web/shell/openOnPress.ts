// A file's tab, or its explorer row once the file is open, shows the file on the press of the
// primary button rather than on its release, and the press keeps the keyboard focus in the editor.
// Keys typed while the button is still down then reach the file pressed; on a release they would
// reach the page, which had taken the focus from the editor at the press, and be lost.
import { activePath, currentEditor } from './store';

/**
 * For the press on a file's tab or row: shows the file with `open` and leaves the focus in the
 * editor. A file not shown yet gets a new editor, which takes the focus before the next key
 * arrives; the file shown keeps its own, focused again. Presses of other buttons, and presses on a
 * button inside the tab or row (close, rename, delete), are left to those.
 */
export function openOnPress(event: MouseEvent, path: string, open: () => void): void {
  if (event.button !== 0 || (event.target as Element).closest('button')) return;
  event.preventDefault();
  const shown = activePath.peek() === path ? currentEditor.peek() : null;
  open();
  shown?.focus();
}
