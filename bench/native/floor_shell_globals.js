// The floor's start script: the page looks for these two globals, and every command fails, as
// with a host that has none.
(() => {
  const refuse = () => Promise.reject('the floor program has no commands');
  Object.defineProperty(window, '__TOVREN_IPC__', { value: refuse });
  Object.defineProperty(window, '__TOVREN_INTERNALS__', {
    value: Object.freeze({
      metadata: Object.freeze({ currentWindow: Object.freeze({ label: 'main' }) }),
      invoke: refuse,
      registerCallback: () => 0,
      unregisterCallback: () => {},
      runCallback: () => {},
    }),
  });
})();
