// Web, mail and telephone links clicked with Ctrl or Shift, or meant for a new
// window, open in the desktop's default handler instead of in this window.
document.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0) return;
  const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
  if (!link) return;
  if (!event.ctrlKey && !event.shiftKey && link.getAttribute('target') !== '_blank') return;
  let url;
  try {
    url = new URL(link.getAttribute('href'), document.baseURI);
  } catch {
    return;
  }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  event.preventDefault();
  window.__TOVREN_INTERNALS__.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
});
