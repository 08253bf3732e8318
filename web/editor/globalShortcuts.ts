// The interface's keyboard shortcuts, on the window while the editor pane is mounted, so they
// also see the keys typed in the editor once its own bindings have run.
import { pickAndOpenFile } from '../shell/pickAndOpen';
import { newUntitledFile, paletteOpen } from '../shell/store';
import { saveActiveFile } from './activeFileSave';

const SHORTCUTS: ReadonlyMap<string, (event: KeyboardEvent) => void> = new Map([
  ['k', () => void (paletteOpen.value = !paletteOpen.peek())],
  ['n', () => void newUntitledFile()],
  ['o', () => void pickAndOpenFile()],
  ['s', (event: KeyboardEvent) => void saveActiveFile(event.shiftKey)],
]);

/** Keys pressed with Ctrl or Meta; Alt is not looked at. */
export function onGlobalKeyDown(event: KeyboardEvent): void {
  if (!(event.ctrlKey || event.metaKey) || typeof event.key !== 'string') return;
  const action = SHORTCUTS.get(event.key.toLowerCase());
  if (!action) return;
  event.preventDefault();
  action(event);
}
