// Whole-file writes of one target, one queue per path: a write starts only once the one before it
// of the same path has been answered, so an older text can never land after a newer one. Of the
// writes waiting behind it only the newest text is kept, and the wait for a path ends as soon as
// its newest write has been answered.

/** Starts a write and answers when it has been answered; null when it no longer applies. */
export type Write = () => Promise<unknown> | null;

interface Waiting {
  write: Write;
  /** Resolves the promise that `settled` callers hold for this slot. */
  done: () => void;
}

export interface WriteQueue {
  enqueue(path: string, write: Write): void;
  /** Starts every waiting write now, beside the one under way: for a page that will run no more code. */
  startWaiting(): void;
  /** Answers once every write queued before the call has been answered or dropped. */
  settled(): Promise<void>;
}

export function createWriteQueue(): WriteQueue {
  /** Paths with a write under way, and the write waiting behind it. */
  const busy = new Map<string, Waiting | null>();
  const open = new Set<Promise<void>>();

  function track(): { finished: Promise<void>; done: () => void } {
    let done!: () => void;
    const finished = new Promise<void>((resolve) => (done = resolve));
    open.add(finished);
    void finished.then(() => open.delete(finished));
    return { finished, done };
  }

  /** Starts the job's write; answers when it has been answered, failed or was dropped. */
  function run(job: Waiting): Promise<void> {
    let answered: Promise<unknown> | null;
    try {
      answered = job.write();
    } catch {
      answered = null;
    }
    return Promise.resolve(answered)
      .catch(() => undefined)
      .then(() => job.done());
  }

  function start(path: string, job: Waiting): void {
    busy.set(path, null);
    void run(job).then(() => {
      const next = busy.get(path);
      if (next) start(path, next);
      else busy.delete(path);
    });
  }

  return {
    enqueue(path, write) {
      if (!busy.has(path)) {
        start(path, { write, done: track().done });
        return;
      }
      const waiting = busy.get(path);
      // A newer text replaces the waiting one; whoever waited for the older waits for this one.
      if (waiting) waiting.write = write;
      else busy.set(path, { write, done: track().done });
    },
    startWaiting() {
      for (const [path, waiting] of busy) {
        if (!waiting) continue;
        busy.set(path, null);
        void run(waiting);
      }
    },
    settled() {
      return Promise.all([...open]).then(() => undefined);
    },
  };
}
