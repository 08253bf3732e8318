// The question about a file that another program changed or deleted, asked in a bar inside the
// page that never takes the keyboard focus: typing goes on in the editor while it waits.
import { effect, signal } from '@preact/signals';

export interface DiskQuestion {
  /** The file as the bar names it. */
  name: string;
  /** Gone from disk, rather than changed there. */
  deleted: boolean;
  /** True for writing the editor's text, false for keeping the disk as it is. */
  answer(write: boolean): void;
}

/** The question the bar shows; null when none waits. */
export const diskQuestion = signal<DiskQuestion | null>(null);

/**
 * Shows the question until it is answered, or until `stillAsked` no longer holds: it is watched
 * like a computed value, so a change of the signals it reads takes the bar away. Answers the
 * user's word, or null when the bar went away unanswered.
 */
export function askInBar(name: string, deleted: boolean, stillAsked: () => boolean): Promise<boolean | null> {
  return new Promise((resolve) => {
    let settled = false;
    let stop: (() => void) | undefined;
    const settle = (answer: boolean | null) => {
      if (settled) return;
      settled = true;
      stop?.();
      if (diskQuestion.peek() === question) diskQuestion.value = null;
      resolve(answer);
    };
    const question: DiskQuestion = { name, deleted, answer: settle };
    diskQuestion.value = question;
    stop = effect(() => {
      if (!stillAsked()) settle(null);
    });
    if (settled) stop();
  });
}
