// The save that follows a pause in typing: each edit restarts the wait, and leaving the file can
// run a pending save at once instead of losing it.

export const SAVE_DEBOUNCE_MS = 600;

export interface DebouncedSave {
  /** (Re)starts the wait; the save runs `SAVE_DEBOUNCE_MS` after the last call. */
  schedule(): void;
  /** Runs a pending save now; does nothing when none is pending. */
  flush(): void;
  /** Drops a pending save. */
  cancel(): void;
}

export function debouncedSave(save: () => void): DebouncedSave {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    timer = undefined;
    save();
  };
  return {
    schedule() {
      clearTimeout(timer);
      timer = setTimeout(run, SAVE_DEBOUNCE_MS);
    },
    flush() {
      if (timer === undefined) return;
      clearTimeout(timer);
      run();
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
    },
  };
}
