// The phone's "New folder": a name asked for with the web view's prompt, a folder of the
// workspace only (nothing is made on disk).
import { createFolder } from './store';

export const NEW_FOLDER_PROMPT = 'New folder name';

/** Waits for the answer: a shell may answer its dialogs later. Cancel, an empty name or a dialog that throws do nothing. */
export async function askNewFolder(): Promise<void> {
  let answer: string | null;
  try {
    answer = await window.prompt(NEW_FOLDER_PROMPT);
  } catch {
    return;
  }
  if (answer) createFolder(answer);
}
