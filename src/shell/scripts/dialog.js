// The page's alert and confirm become the shell's native dialogs. They answer
// asynchronously, so callers await them: `if (await confirm(question)) …`.
// prompt stays the web view's own.
(() => {
  'use strict';
  const ask = (command, message) =>
    window.__TOVREN_INTERNALS__.invoke('plugin:dialog|' + command, {
      message: message === undefined ? '' : String(message),
    });
  // A question that could not be asked counts as answered no.
  window.confirm = (message) => ask('confirm', message).then((yes) => yes === true, () => false);
  window.alert = (message) => ask('message', message).then(() => undefined, () => undefined);
})();
