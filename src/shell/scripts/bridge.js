// The page side of the script bridge: commands out, callbacks in.
(() => {
  'use strict';
  if (window.__TOVREN_INTERNALS__ || location.protocol !== 'app:' || location.host !== 'localhost') return;
  const handler = window.webkit.messageHandlers.tovren;
  // The host answers only messages that carry this run's key, which no other page or frame knows.
  const key = __TOVREN_RUN_KEY__;
  const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
  // Both ways a message crosses as JSON text: a value handed across WebKit's process boundary
  // comes out with its keys in another order, and a lone surrogate in a string could not be told.
  const ipc = (message) =>
    handler.postMessage(JSON.stringify(isRecord(message) ? { ...message, key } : message)).then(JSON.parse);
  const errorText = (e) => (typeof e === 'string' ? e : e && e.message ? e.message : String(e));
  const callbacks = new Map();
  let nextCallbackId = 1;

  function invoke(cmd, args = {}) {
    return ipc({ cmd, args }).catch((e) => {
      throw errorText(e);
    });
  }

  function registerCallback(callback) {
    const id = nextCallbackId++;
    callbacks.set(id, callback);
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Called by the host with a registered callback's id.
  function runCallback(id, payload) {
    const callback = callbacks.get(id);
    if (!callback) return;
    try {
      callback(payload);
    } catch {
      // a failing callback must not stop the host's other calls
    }
  }

  Object.defineProperty(window, '__TOVREN_IPC__', { value: ipc });
  Object.defineProperty(window, '__TOVREN_INTERNALS__', {
    value: Object.freeze({
      metadata: Object.freeze({ currentWindow: Object.freeze({ label: __TOVREN_WINDOW_LABEL__ }) }),
      invoke,
      registerCallback,
      unregisterCallback,
      runCallback,
    }),
  });
})();
