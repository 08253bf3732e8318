// The longest task of a page's main thread, from a Chromium trace of the "toplevel" category:
// every task a thread ran is one complete event there, as long as the thread was busy with it.

export interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  /** Microseconds, for complete events. */
  dur?: number;
  args?: { name?: string };
}

const TASK_NAMES = new Set(['ThreadControllerImpl::RunTask', 'RunTask']);

/**
 * Milliseconds; null when the trace names no renderer main thread. Of several renderers, the
 * page's is the one that was busy longest.
 */
export function longestMainThreadTask(events: TraceEvent[]): number | null {
  const mains = new Set(
    events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`),
  );
  const busy = new Map<string, { total: number; longest: number }>();
  for (const e of events) {
    const thread = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || !TASK_NAMES.has(e.name) || !mains.has(thread)) continue;
    const tasks = busy.get(thread) ?? { total: 0, longest: 0 };
    tasks.total += e.dur ?? 0;
    tasks.longest = Math.max(tasks.longest, e.dur ?? 0);
    busy.set(thread, tasks);
  }
  const page = [...busy.values()].sort((a, b) => b.total - a.total)[0];
  return page ? page.longest / 1000 : null;
}
