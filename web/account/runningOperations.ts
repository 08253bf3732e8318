// The GitHub operations a card has under way. Each operation is in the set from its start to its
// own end, so one ending never clears another that still runs.
import { useCallback, useState } from 'preact/hooks';

export type Operation = 'repo' | 'create' | 'push' | 'pull';

export function useRunningOperations() {
  const [running, setRunning] = useState<ReadonlySet<Operation>>(new Set());
  const run = useCallback(async <T>(operation: Operation, work: () => Promise<T>): Promise<T> => {
    setRunning((now) => new Set(now).add(operation));
    try {
      return await work();
    } finally {
      setRunning((now) => {
        const next = new Set(now);
        next.delete(operation);
        return next;
      });
    }
  }, []);
  return { running, run };
}
