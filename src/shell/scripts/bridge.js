// The page side of the script bridge: commands out, events in.
(() => {
  'use strict';
  if (window.__TOVREN_INTERNALS__) return;
  const handler = window.webkit.messageHandlers.tovren;
  const ipc = (message) => handler.postMessage(message);
  const errorText = (e) => (typeof e === 'string' ? e : e && e.message ? e.message : String(e));
  const listeners = new Map();
  let nextListenerId = 1;

  function invoke(cmd, args = {}) {
    return ipc({ cmd, args }).catch((e) => {
      throw errorText(e);
    });
  }

  async function listen(event, callback) {
    const id = nextListenerId++;
    let forEvent = listeners.get(event);
    if (!forEvent) listeners.set(event, (forEvent = new Map()));
    forEvent.set(id, callback);
    await invoke('plugin:event|listen', { event, handler: id });
    return () => unlisten(event, id);
  }

  function unlisten(event, id) {
    const forEvent = listeners.get(event);
    if (!forEvent || !forEvent.delete(id)) return Promise.resolve();
    return invoke('plugin:event|unlisten', { event, eventId: id });
  }

  function dispatchEvent(event, payload) {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    for (const [id, callback] of [...forEvent]) {
      try {
        callback({ event, id, payload });
      } catch {
        // a failing listener must not stop the others
      }
    }
  }

  Object.defineProperty(window, '__TOVREN_IPC__', { value: ipc });
  Object.defineProperty(window, '__TOVREN_INTERNALS__', {
    value: Object.freeze({
      metadata: Object.freeze({ currentWindow: Object.freeze({ label: __TOVREN_WINDOW_LABEL__ }) }),
      invoke,
      listen,
      unlisten,
      dispatchEvent,
    }),
  });
})();
