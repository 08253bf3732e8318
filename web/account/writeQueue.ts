// Whole-file writes, one queue per target: a write starts only once the ones before it of the same
// target have been answered, so an older text can never land after a newer one. Of the writes
// waiting behind them only the newest text is kept, and the wait for a target ends as soon as its
// newest write has been answered.

/** Starts a write and answers when it has been answered; null when it no longer applies. */
export type Write = () => Promise<unknown> | null;

interface Waiting {
  write: Write;
  /** Resolves the promise that `settled` callers hold for this slot. */
  done: () => void;
  /** Resolves the enqueuer's promise: true once the write ran, false when a newer one replaced it. */
  ran: (ran: boolean) => void;
}

/** The writes of one target under way, answered together, and the one waiting behind them. */
interface Lane {
  underWay: Promise<void>;
  waiting: Waiting | null;
}

export interface WriteQueue<K> {
  /**
   * Queues a write. Answers true once it has been answered (failed and dropped ones included), or
   * false when a newer write of the target took its place while it waited.
   */
  enqueue(target: K, write: Write): Promise<boolean>;
  /**
   * Starts a write at once, beside any under way, and answers its own answer; the target's later
   * writes wait for it. For a write that cannot wait, such as one behind a picker.
   */
  startNow<T>(target: K, write: () => Promise<T>): Promise<T>;
  /** Starts every waiting write now, beside the ones under way: for a page that will run no more code. */
  startWaiting(): void;
  /** Drops the write of the target waiting for its turn, if there is one. */
  dropWaiting(target: K): void;
  /** Whether a write of the target waits for its turn. */
  isWaiting(target: K): boolean;
  /** Whether a write of the target is under way or waits for its turn; of any target when none is named. */
  isBusy(target?: K): boolean;
  /** Answers once the writes of the target under way now have been answered. */
  answered(target: K): Promise<void>;
  /** Answers once every write queued before the call has been answered or dropped. */
  settled(): Promise<void>;
}

export function createWriteQueue<K>(): WriteQueue<K> {
  const lanes = new Map<K, Lane>();
  const open = new Set<Promise<void>>();

  function track(): () => void {
    let done!: () => void;
    const finished = new Promise<void>((resolve) => (done = resolve));
    open.add(finished);
    void finished.then(() => open.delete(finished));
    return done;
  }

  /** Starts the write; answers when it has been answered, failed or was dropped. */
  function run(write: Write): Promise<void> {
    let answered: Promise<unknown> | null;
    try {
      answered = write();
    } catch {
      answered = null;
    }
    return Promise.resolve(answered)
      .catch(() => undefined)
      .then(() => undefined);
  }

  /** Starts a write beside those of the target under way; the waiting one starts when all are answered. */
  function begin(target: K, answered: Promise<void>): void {
    const before = lanes.get(target);
    const lane: Lane = { underWay: Promise.all([before?.underWay, answered]).then(() => undefined), waiting: before?.waiting ?? null };
    lanes.set(target, lane);
    void lane.underWay.then(() => {
      // A write started beside these since: its lane carries on.
      if (lanes.get(target) !== lane) return;
      lanes.delete(target);
      if (lane.waiting) startJob(target, lane.waiting);
    });
  }

  function startJob(target: K, job: Waiting): void {
    const answered = run(job.write).then(() => {
      job.done();
      job.ran(true);
    });
    begin(target, answered);
  }

  return {
    enqueue(target, write) {
      return new Promise<boolean>((ran) => {
        const lane = lanes.get(target);
        if (!lane) {
          startJob(target, { write, done: track(), ran });
          return;
        }
        if (lane.waiting) {
          // A newer text takes the waiting one's place; whoever waited for the older one's turn waits for this one.
          lane.waiting.ran(false);
          lane.waiting = { write, done: lane.waiting.done, ran };
        } else {
          lane.waiting = { write, done: track(), ran };
        }
      });
    },
    startNow<T>(target: K, write: () => Promise<T>): Promise<T> {
      // Called before this returns: a picker must open while the key press still counts.
      const answer = new Promise<T>((resolve) => resolve(write()));
      const done = track();
      begin(
        target,
        answer.then(
          () => done(),
          () => done(),
        ),
      );
      return answer;
    },
    startWaiting() {
      for (const [target, lane] of lanes) {
        const waiting = lane.waiting;
        if (!waiting) continue;
        lane.waiting = null;
        startJob(target, waiting);
      }
    },
    dropWaiting(target) {
      const lane = lanes.get(target);
      if (!lane?.waiting) return;
      lane.waiting.ran(false);
      lane.waiting.done();
      lane.waiting = null;
    },
    isWaiting(target) {
      return lanes.get(target)?.waiting != null;
    },
    isBusy(target) {
      return target === undefined ? lanes.size > 0 : lanes.has(target);
    },
    answered(target) {
      return lanes.get(target)?.underWay ?? Promise.resolve();
    },
    settled() {
      return Promise.all([...open]).then(() => undefined);
    },
  };
}
