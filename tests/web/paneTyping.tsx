// The editor pane on a fresh app, typed into as the keyboard would, and its saves waited for.
import { freshApp, mount, step, type Store } from './freshApp';

export async function mountEditorPane(): Promise<Store> {
  const app = await freshApp(() => import('../../web/editor/EditorPane'));
  await mount(<app.EditorPane />);
  return app.store;
}

export const shownText = (store: Store) => store.currentEditor.value!.state.doc.toString();

export const typeAtEnd = (store: Store, text: string) =>
  step(() => {
    const view = store.currentEditor.value!;
    view.dispatch({ changes: { from: view.state.doc.length, insert: text }, userEvent: 'input.type' });
  });

/** The typing pause's save is made now, and every disk write has landed. */
export async function savedToDisk(): Promise<void> {
  const { flushEditorSave } = await import('../../web/editor/useFileEditor');
  const { diskWritesSettled } = await import('../../web/account/savePipeline');
  await step(() => flushEditorSave());
  await step(() => diskWritesSettled());
}

/**
 * Answers every question the bar above the editor asks with the next of `answers` (false, keeping
 * the disk, once none is left), noting the file it names in `asked`.
 */
export async function answerBar(asked: string[], answers: boolean[]): Promise<void> {
  const { diskQuestion } = await import('../../web/account/diskQuestion');
  diskQuestion.subscribe((question) => {
    if (!question) return;
    asked.push(question.name);
    const write = answers.shift() === true;
    queueMicrotask(() => question.answer(write));
  });
}
