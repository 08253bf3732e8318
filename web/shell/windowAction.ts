// What the title bar's window buttons do to the frameless window, through the shell's window
// module, which is loaded on the first press.
import type { ShellWindow } from '../bridge/window';
import { flushEditorSave } from '../editor/useFileEditor';

export type WindowActionName = 'close' | 'minimize' | 'toggleMaximize';

let windowModule: Promise<typeof import('../bridge/window')> | null = null;

function loadWindowModule(): Promise<typeof import('../bridge/window')> {
  windowModule ??= import('../bridge/window');
  return windowModule;
}

/** Every failure is swallowed: the window simply stays as it was. */
export async function windowAction(action: WindowActionName): Promise<void> {
  try {
    // Closing ends the page: the edits of the last moments are saved first.
    if (action === 'close') await flushEditorSave();
    const current: ShellWindow = (await loadWindowModule()).getCurrentWindow();
    if (action === 'close') await current.close();
    else if (action === 'minimize') await current.minimize();
    else await current.toggleMaximize();
  } catch {
    // The window stays as it was.
  }
}
