// Steps in a folder opened from disk through the Open folder dialog, which the test build answers
// from TOVREN_TEST_DIALOG_ANSWERS.
import type { Session } from './webdriver';

/** Opens the folder the dialog answers and its file `name`, and waits for the file's first line. */
export async function openFromFolder(session: Session, name: string, firstLine: string): Promise<void> {
  await session.waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
  await session.click(await session.find('[aria-label=Explorer] [title="Open folder"]'));
  await session.waitFor('return document.querySelector("section[aria-label=\'Opened folder\'] [data-path]")', 'the opened folder');
  await session.execute(
    '[...document.querySelectorAll("section[aria-label=\'Opened folder\'] [data-path]")].find((r) => r.querySelector(".tv-row-label")?.textContent === arguments[0]).click()',
    [name],
  );
  await session.waitFor(`return document.querySelector(".cm-content")?.textContent === ${JSON.stringify(firstLine)}`, 'the opened file');
}

/** Waits until the save after the typing pause has kept `text` on the device; its disk write comes after. */
export const savedAfterPause = (session: Session, file: string, text: string) =>
  session.waitFor(`return localStorage.getItem(${JSON.stringify(`tovren.buf:${file}`)}) === ${JSON.stringify(text)}`, 'the save after the pause');
