// The save that follows a pause in typing: each edit restarts the wait, and leaving the file can
// run a pending save at once instead of losing it.

export const SAVE_DEBOUNCE_MS = 600;

export interface DebouncedSave {
  /** (Re)starts the wait; the save runs `SAVE_DEBOUNCE_MS` after the last call. */
  schedule(): void;
  /**
   * Runs a pending save now. Answers when the save that ran last (this one, or one under way) has
   * finished; at once when there was none. Never rejects.
   */
  flush(): Promise<void>;
  /** Drops a pending save, for a caller that saves the text itself; answers whether there was one. */
  take(): boolean;
  /** Whether a save waits for the pause to end. */
  pending(): boolean;
}

export function debouncedSave(save: () => void | Promise<void>): DebouncedSave {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let last: Promise<void> = Promise.resolve();
  const run = () => {
    timer = undefined;
    // The save starts at once; a failed one is its caller's to report, a flush only waits for it.
    try {
      last = Promise.resolve(save()).catch(() => {});
    } catch {
      last = Promise.resolve();
    }
  };
  return {
    schedule() {
      clearTimeout(timer);
      timer = setTimeout(run, SAVE_DEBOUNCE_MS);
    },
    flush() {
      if (timer !== undefined) {
        clearTimeout(timer);
        run();
      }
      return last;
    },
    take() {
      const pending = timer !== undefined;
      clearTimeout(timer);
      timer = undefined;
      return pending;
    },
    pending() {
      return timer !== undefined;
    },
  };
}
