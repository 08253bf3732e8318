// Build step for the HTML entry: the web-font links come from the deployment
// settings, so the page itself names no font host.
import type { Plugin } from 'vite';
import { DEPLOYMENT } from './deployment';

export const FONT_LINKS_MARKER = '<!-- tovren:font-links -->';

export const FONT_QUERY = [
  'family=JetBrains+Mono:ital,wght@0,400;0,500;0,600;0,700;1,400',
  'family=Patrick+Hand',
  'display=swap',
].join('&');

function fontLinkTags(stylesheetOrigin: string, fileOrigin: string): string {
  return [
    `<link rel="preconnect" href="${stylesheetOrigin}" />`,
    `<link rel="preconnect" href="${fileOrigin}" crossorigin />`,
    `<link rel="stylesheet" href="${stylesheetOrigin}/css2?${FONT_QUERY.replaceAll('&', '&amp;')}" />`,
  ].join('\n    ');
}

export function addFontLinks(html: string): string {
  return html.replace(FONT_LINKS_MARKER, fontLinkTags(DEPLOYMENT.fontStylesheetOrigin, DEPLOYMENT.fontFileOrigin));
}

export function fontLinks(): Plugin {
  return { name: 'tovren-font-links', transformIndexHtml: addFontLinks };
}
