// How links in rendered markdown are judged and opened. Always loaded: the preview's click
// handler needs it before and without the renderer.
import { isWeb } from '../shell/platform';

/**
 * Values are resolved against this base only to learn their scheme; the host can never resolve
 * (".invalid" is reserved), so nothing is ever fetched from it.
 */
export const LINK_BASE = 'https://link-base.invalid/';
const BASE_HOST = new URL(LINK_BASE).host;

const OPENABLE = new Set(['http:', 'https:', 'mailto:']);

/** The absolute address a preview link may open, or null: relative, fragment and other links open nothing. */
export function openableLink(href: string): string | null {
  let url: URL;
  try {
    url = new URL(href, LINK_BASE);
  } catch {
    return null;
  }
  if (!OPENABLE.has(url.protocol)) return null;
  if (url.protocol !== 'mailto:' && url.host === BASE_HOST) return null;
  return url.href;
}

export type LinkOpener = (url: string) => void;

function openOutside(url: string): void {
  if (isWeb) {
    window.open(url, '_blank', 'noopener');
    return;
  }
  // A refusal of the shell, or no handler for the scheme, leaves the click without effect.
  void import('../bridge/opener').then(({ openUrl }) => openUrl(url)).catch(() => {});
}

/**
 * Click handler for a container of rendered markdown: no link may take the window itself
 * anywhere. Web and mail links open outside it; every other link does nothing.
 */
export function handleRenderedLinkClick(event: MouseEvent, open: LinkOpener = openOutside): void {
  const link = event.target instanceof Element ? event.target.closest('a') : null;
  if (!link || !(event.currentTarget instanceof Node) || !event.currentTarget.contains(link)) return;
  event.preventDefault();
  const href = link.getAttribute('href');
  const url = href === null ? null : openableLink(href);
  if (url) open(url);
}
