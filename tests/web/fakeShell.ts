import { vi } from 'vitest';
import type { TovrenInternals } from '../../web/bridge/core';

/** Stands in for the shell's start script: records calls and lets a test run the page's callbacks. */
export function installFakeShell(answer: (cmd: string, args: Record<string, unknown>) => Promise<unknown> = async () => null) {
  const callbacks = new Map<number, (payload: unknown) => void>();
  let nextId = 0;
  const bridge = {
    invoke: vi.fn(answer),
    registerCallback: vi.fn((callback: (payload: unknown) => void) => {
      nextId += 1;
      callbacks.set(nextId, callback);
      return nextId;
    }),
    unregisterCallback: vi.fn((id: number) => void callbacks.delete(id)),
    runCallback: (id: number, payload: unknown) => callbacks.get(id)?.(payload),
    metadata: { currentWindow: { label: 'main' } },
  } satisfies TovrenInternals;
  window.__TOVREN_INTERNALS__ = bridge;
  return { bridge, fire: bridge.runCallback, callbacks };
}
