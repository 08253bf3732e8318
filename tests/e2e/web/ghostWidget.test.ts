// The ghost-text and jump-hint widgets as Chromium draws them, and how Tab and Escape reach them,
// in an editor of the editor factory on a small fixture page built and served for this file alone.
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { launchBrowser, openPage, type WatchedPage } from './browser';
import { serveFixture, type ServedFixture } from './fixtures/serveFixture';
import type { JumpHintRange } from '../../../web/editor/ghostText';

let fixture: ServedFixture;
let browser: Browser;
let watched: WatchedPage;
let page: Page;

beforeAll(async () => {
  fixture = await serveFixture('ghost');
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await fixture?.close();
});

beforeEach(async () => {
  watched = await openPage(browser);
  page = watched.page;
  await page.goto(fixture.url);
  await page.waitForSelector('.cm-content');
});

afterEach(async () => {
  await watched.context.close();
  expect(watched.errors).toEqual([]);
});

/** Puts the caret at `offset` with the editor focused. */
const caretAt = (offset: number) =>
  page.evaluate((at) => {
    const { view } = window.ghostFixture;
    view.focus();
    view.dispatch({ selection: { anchor: at } });
  }, offset);

const show = (text: string) => page.evaluate((t) => window.ghostFixture.showGhostText(window.ghostFixture.view, t), text);

const hint = (range: JumpHintRange) =>
  page.evaluate((r) => window.ghostFixture.view.dispatch({ effects: window.ghostFixture.setJumpHint.of(r) }), range);

const snapshot = () =>
  page.evaluate(() => {
    const { view, ghostTextField, jumpHintField, searchPanelOpen } = window.ghostFixture;
    const { anchor, head } = view.state.selection.main;
    return {
      doc: view.state.doc.toString(),
      anchor,
      head,
      ghost: view.state.field(ghostTextField),
      hint: view.state.field(jumpHintField),
      searchOpen: searchPanelOpen(view.state),
    };
  });

// "function total(items) {" ends at 23; "count" of "let count" spans 30-35.
const LINE_END = 23;
const SUGGESTION = '\n  const  sum = 0;\n  return sum;';

describe('ghost widget', () => {
  it('draws the suggestion after the caret with its classes, inline styles and line breaks', async () => {
    await caretAt(LINE_END);
    await show(SUGGESTION);
    const drawn = await page.evaluate(() => {
      const wraps = document.querySelectorAll('.cm-tovren-ghost-wrap');
      const wrap = wraps[0] as HTMLElement;
      const text = wrap.children[1] as HTMLElement;
      // With the caret at the widget's position, the DOM caret must stand before the widget.
      const caret = document.getSelection()!.getRangeAt(0);
      const beforeWidget = document.createRange();
      beforeWidget.setStartBefore(wrap);
      return {
        count: wraps.length,
        wrapStyle: wrap.getAttribute('style'),
        children: [...wrap.children].map((c) => ({ className: c.className, style: c.getAttribute('style') })),
        textContent: text.textContent,
        innerText: text.innerText,
        color: getComputedStyle(text).color,
        // The wrapper is an inline block, as tall as the lines the suggestion is drawn on.
        linesDrawn: Math.round(wrap.getBoundingClientRect().height / parseFloat(getComputedStyle(text).lineHeight)),
        position: window.ghostFixture.view.posAtDOM(wrap),
        caretBefore: caret.compareBoundaryPoints(Range.START_TO_START, beforeWidget) <= 0,
      };
    });
    expect(drawn).toEqual({
      count: 1,
      wrapStyle: 'display:inline-block;vertical-align:baseline',
      children: [
        {
          className: 'cm-tovren-ghost-caret',
          style:
            'display:inline-block;width:2px;height:15px;background:var(--accent);vertical-align:-2px;margin:0 1px 0 0;border-radius:1px;animation:ct 1.1s steps(1) infinite',
        },
        { className: 'cm-tovren-ghost-text', style: 'color:var(--ghost);font-style:italic;white-space:pre' },
      ],
      textContent: SUGGESTION,
      innerText: SUGGESTION,
      color: 'rgb(88, 98, 115)',
      linesDrawn: 3,
      position: LINE_END,
      caretBefore: true,
    });
  });

  it('keeps the drawn node for an unchanged suggestion and replaces it for a new text', async () => {
    await caretAt(LINE_END);
    await show('abc');
    const first = await page.$('.cm-tovren-ghost-text');
    await show('abc');
    expect(await first!.evaluate((el) => el.isConnected)).toBe(true);
    await show('abd');
    expect(await first!.evaluate((el) => el.isConnected)).toBe(false);
    expect(await page.textContent('.cm-tovren-ghost-text')).toBe('abd');
  });

  it('disappears when the suggestion is typed through', async () => {
    await caretAt(LINE_END);
    await show(' x');
    await page.keyboard.type(' ');
    expect(await page.textContent('.cm-tovren-ghost-text')).toBe('x');
    await page.keyboard.type('x');
    expect(await page.$$('.cm-tovren-ghost-wrap')).toHaveLength(0);
  });
});

describe('jump hint widget', () => {
  const MARKER_STYLE =
    "color:var(--dimmer);font:600 11px 'JetBrains Mono',monospace;opacity:.85;margin-left:2px;vertical-align:baseline";
  const OUTLINE_STYLE = 'outline:1px solid var(--accent-soft);border-radius:3px;outline-offset:1px';

  it.each<[string, JumpHintRange, string[]]>([
    ['an identifier hint is outlined and marked at its end', { from: 30, to: 35, kind: 'identifier' }, ['count']],
    ['a body hint shows only the marker', { from: 15, to: 15, kind: 'body' }, []],
  ])('%s', async (_name, range, outlined) => {
    await hint(range);
    const drawn = await page.evaluate((outlineStyle) => {
      const markers = [...document.querySelectorAll('.cm-tovren-jump-hint')];
      // The editor writes mark styles through the style object, so compare them normalised.
      const probe = document.createElement('span');
      probe.style.cssText = outlineStyle;
      const outlines = [...document.querySelectorAll<HTMLElement>('.cm-content [style]')].filter(
        (el) => el.style.cssText === probe.style.cssText,
      );
      const marker = markers[0];
      return {
        markers: markers.map((m) => ({ text: m.textContent, style: m.getAttribute('style') })),
        outlined: outlines.map((o) => o.textContent),
        markerAt: window.ghostFixture.view.posAtDOM(marker),
        markerAfterOutline: outlines.every((o) => o.compareDocumentPosition(marker) & Node.DOCUMENT_POSITION_FOLLOWING),
      };
    }, OUTLINE_STYLE);
    expect(drawn).toEqual({
      markers: [{ text: '⇥', style: MARKER_STYLE }],
      outlined,
      markerAt: range.to,
      markerAfterOutline: true,
    });
  });
});

describe('keys', () => {
  it('Tab accepts a suggestion, then jumps to a hint, then is left to the browser', async () => {
    await caretAt(LINE_END);
    await show(' // sum');
    await page.keyboard.press('Tab');
    const accepted = await snapshot();
    expect(accepted).toMatchObject({ ghost: null, head: LINE_END + 7, anchor: LINE_END + 7 });
    expect(accepted.doc.startsWith('function total(items) { // sum\n')).toBe(true);

    await hint({ from: 37, to: 42, kind: 'identifier' });
    await page.keyboard.press('Tab');
    expect(await snapshot()).toMatchObject({ hint: null, anchor: 37, head: 42 });

    await page.keyboard.press('Tab');
    expect(await snapshot()).toMatchObject({ doc: accepted.doc, anchor: 37, head: 42 });
  });

  it.each([
    ['with a suggestion, Escape only dismisses it', ' // sum', { ghost: null, searchOpen: true }],
    ['without one, Escape reaches the search panel', '', { ghost: null, searchOpen: false }],
  ])('%s', async (_name, suggestion, after) => {
    await page.evaluate(() => window.ghostFixture.openSearchPanel(window.ghostFixture.view));
    await caretAt(LINE_END);
    await show(suggestion);
    expect(await snapshot()).toMatchObject({ searchOpen: true, ghost: suggestion ? { text: suggestion } : null });
    await page.keyboard.press('Escape');
    expect(await snapshot()).toMatchObject(after);
  });
});
