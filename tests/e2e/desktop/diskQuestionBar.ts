// The bar above the editor that asks about a file another program changed or deleted.
import type { Element, Session } from './webdriver';

/** The bar's question, null while none is asked: an expression for the page's scripts. */
export const ASKED = '(document.querySelector(".tv-disk-question strong")?.textContent ?? null)';

/** Waits for the bar's button of that label and presses it, as the mouse does. */
export async function answerBar(session: Session, label: string): Promise<void> {
  const button = await session.waitFor<Element>(
    `return [...document.querySelectorAll(".tv-disk-question button")].find((b) => b.textContent === ${JSON.stringify(label)})`,
    `the bar's "${label}"`,
  );
  await session.click(button);
}
