// A file's tab, or its explorer row, shows the file on the press of the primary button rather
// than on its release, and the keys typed after the press reach that file. Keys typed while the
// button is still down would otherwise reach the page, which had taken the keyboard focus from the
// editor at the press, and be lost. Presses of the other buttons switch nothing and leave the
// focus where it was.
import { holdEditorKeys } from '../editor/editorKeyHold';
import { endKeyHold } from './heldKeys';
import { activePath, currentEditor } from './store';

/** Counts the presses that show a file: a read answering after a later one shows nothing. */
let presses = 0;
/** The file on its way in for the latest press, if any. */
let coming: { path: string; press: number } | null = null;

/** Whether the press is for the tab or row itself; one on a button inside (close, rename, delete) is the button's. */
function onRow(event: MouseEvent): boolean {
  return !(event.target as Element).closest('button');
}

/** A press of a button other than the primary one keeps the focus in the editor. */
function keptFocus(event: MouseEvent): boolean {
  if (event.button === 0) return false;
  event.preventDefault();
  return true;
}

/** For the press on a row that opens no file: only the other buttons' presses are its own. */
export function keepFocusOnPress(event: MouseEvent): void {
  if (onRow(event)) keptFocus(event);
}

/**
 * For the press on the tab or row of a file open already: shows the file with `open` and leaves
 * the focus in the editor. A file not shown yet gets a new editor, which takes the focus before
 * the next key arrives; the file shown keeps its own, focused again.
 */
export function openOnPress(event: MouseEvent, path: string, open: () => void): void {
  if (!onRow(event) || keptFocus(event)) return;
  event.preventDefault();
  presses += 1;
  coming = null;
  endKeyHold();
  const shown = activePath.peek() === path ? currentEditor.peek() : null;
  open();
  shown?.focus();
}

/**
 * For the press on the row of a file not open yet: `open` brings the file in, shown while
 * `shows` says no later press came, and answers the path it is open under, or null when it did
 * not open. The keys typed meanwhile wait for it and go into it.
 */
export function openUnopenedOnPress(event: MouseEvent, path: string, open: (shows: () => boolean) => Promise<string | null>): void {
  if (!onRow(event) || keptFocus(event)) return;
  // The focus stays off the page: the file's editor takes it, perhaps before the press is over.
  event.preventDefault();
  // A second press of a double click finds the file on its way already.
  if (coming?.path === path && coming.press === presses) return;
  presses += 1;
  const press = presses;
  coming = { path, press };
  const hold = holdEditorKeys();
  const shows = () => presses === press;
  void open(shows)
    .catch(() => null)
    .then((openAt) => {
      if (coming?.press === press) coming = null;
      if (openAt === null) hold.drop();
      else hold.release(openAt);
    });
}
