// A left press directly on an element marked data-tovren-drag-region moves the window;
// a double press toggles maximize.
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0) return;
  const target = event.target;
  if (!(target instanceof Element) || !target.hasAttribute('data-tovren-drag-region')) return;
  event.preventDefault();
  const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
  window.__TOVREN_INTERNALS__.invoke('plugin:window|' + command).catch(() => {});
});
