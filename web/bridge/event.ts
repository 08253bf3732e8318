// Host-to-page events: the page registers a callback with the start script and
// asks the host to forward the named event to it.
import { internals, invoke } from './core';

export type UnlistenFn = () => Promise<void>;

export async function listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  const bridge = internals();
  const id = bridge.registerCallback((payload) => handler(payload as T));
  try {
    await invoke('plugin:event|listen', { event, handler: id });
  } catch (error) {
    bridge.unregisterCallback(id);
    throw error;
  }
  return async () => {
    bridge.unregisterCallback(id);
    await invoke('plugin:event|unlisten', { event, handler: id });
  };
}
