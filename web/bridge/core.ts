// Command calls into our shell. Loaded only inside the shell, where the start
// script has defined the bridge globals before any page script runs.

/** What the shell's start script puts on `window` for the page. */
export interface TovrenInternals {
  /** Posts {cmd, args}; resolves with the JSON answer or rejects with the error text. */
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Keeps a page callback that the host can call by the answered id. */
  registerCallback(callback: (payload: unknown) => void): number;
  /** Forgets a callback kept by `registerCallback`. */
  unregisterCallback(id: number): void;
  /** Runs a kept callback; the host calls it with the payload of an event the callback listens for. */
  runCallback(id: number, payload: unknown): void;
  metadata: { currentWindow: { label: string } };
}

declare global {
  interface Window {
    __TOVREN_INTERNALS__?: TovrenInternals;
    __TOVREN_IPC__?: unknown;
  }
}

export const BRIDGE_MISSING = 'the shell script bridge is not available';

export function internals(): TovrenInternals {
  const bridge = typeof window === 'undefined' ? undefined : window.__TOVREN_INTERNALS__;
  if (!bridge) throw BRIDGE_MISSING;
  return bridge;
}

export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await internals().invoke(cmd, args)) as T;
}
