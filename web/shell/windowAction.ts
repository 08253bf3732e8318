// What the title bar's window buttons do to the frameless window, through the shell's window
// module, which is loaded on the first press; and the page's answer when the shell asks to close.
import { startClosingDiskWrites } from '../account/savePipeline';
import type { ShellWindow } from '../bridge/window';
import { flushEditorSave } from '../editor/useFileEditor';

export type WindowActionName = 'close' | 'minimize' | 'toggleMaximize';

let windowModule: Promise<typeof import('../bridge/window')> | null = null;

function loadWindowModule(): Promise<typeof import('../bridge/window')> {
  windowModule ??= import('../bridge/window');
  return windowModule;
}

/**
 * Closing ends the page: the edits of the last moments are saved first, and every disk write
 * still waiting its turn starts now, since the page will not be there when the one before it
 * answers; each reads its file first, so a change another program made stays. The shell runs
 * the writes in the order they arrive and waits for them before it ends.
 */
async function saveBeforeClose(): Promise<void> {
  await flushEditorSave();
  await startClosingDiskWrites();
  // A write just started reaches the shell once the file back-end's promise has settled, a few
  // microtasks on; the close goes in a later task, behind it.
  await new Promise((resolve) => setTimeout(resolve, 0));
}

/** Every failure is swallowed: the window simply stays as it was. */
export async function windowAction(action: WindowActionName): Promise<void> {
  try {
    if (action === 'close') await saveBeforeClose();
    const current: ShellWindow = (await loadWindowModule()).getCurrentWindow();
    if (action === 'close') await current.close();
    else if (action === 'minimize') await current.minimize();
    else await current.toggleMaximize();
  } catch {
    // The window stays as it was.
  }
}

/**
 * The window manager's close, a logout or a signal closes the window as the title bar's Close
 * does. Desktop shell only. When listening fails, the page hears no request, and the shell, with
 * no page listening, closes the window at once, without the last save.
 */
export async function answerCloseRequests(): Promise<void> {
  try {
    await (await loadWindowModule()).onCloseRequested(() => void windowAction('close'));
  } catch {
    // The shell closes the window itself.
  }
}
