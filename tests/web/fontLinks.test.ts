// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEPLOYMENT } from '../../web/deployment';
import { FONT_LINKS_MARKER, addFontLinks } from '../../web/fontLinks';

/** The attributes of every link tag, with entities decoded as a browser would. */
function linkTags(html: string) {
  return [...html.matchAll(/<link\b([^>]*)>/g)].map(([, attributes]) => ({
    rel: /rel="([^"]*)"/.exec(attributes)?.[1],
    href: /href="([^"]*)"/.exec(attributes)?.[1].replaceAll('&amp;', '&'),
    crossorigin: /\scrossorigin\b/.test(attributes),
  }));
}

describe('addFontLinks', () => {
  it('puts the preconnect hints and the font stylesheet where the entry page marks them', () => {
    const html = `<meta name="viewport" />\n${FONT_LINKS_MARKER}\n<title>Tovren</title>`;
    const page = addFontLinks(html);
    expect(linkTags(page)).toEqual([
      { rel: 'preconnect', href: DEPLOYMENT.fontStylesheetOrigin, crossorigin: false },
      { rel: 'preconnect', href: DEPLOYMENT.fontFileOrigin, crossorigin: true },
      {
        rel: 'stylesheet',
        href:
          `${DEPLOYMENT.fontStylesheetOrigin}/css2?family=JetBrains+Mono:ital,wght@0,400;0,500;0,600;0,700;1,400` +
          '&family=Patrick+Hand&display=swap',
        crossorigin: false,
      },
    ]);
    expect(page).not.toContain(FONT_LINKS_MARKER);
    expect(page.indexOf('stylesheet')).toBeLessThan(page.indexOf('<title>'));
  });
});
