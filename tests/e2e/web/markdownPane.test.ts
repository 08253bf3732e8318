// The editor pane's markdown road in Chromium with real pointer input, on a page served with the
// hosted build's content-security policy.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import committedSettings from '../../../config/deployment.json';
import { hostedContentPolicy } from '../../../deploy/deploymentFiles';
import { launchBrowser, openPage, type WatchedPage } from './browser';
import { serveFixture, type ServedFixture } from './fixtures/serveFixture';

let fixture: ServedFixture;
let browser: Browser;

beforeAll(async () => {
  fixture = await serveFixture('markdownPane', { 'Content-Security-Policy': hostedContentPolicy(committedSettings) });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await fixture?.close();
});

async function paneAt(width: number): Promise<WatchedPage> {
  const watched = await openPage(browser, { viewport: { width, height: 760 } });
  await watched.page.goto(fixture.url);
  await watched.page.waitForSelector('.cm-content');
  return watched;
}

/** For looking at the pane by eye: saved only where TOVREN_SCREENSHOT_DIR names a folder. */
async function keepScreenshot({ page }: WatchedPage, name: string): Promise<void> {
  const folder = process.env.TOVREN_SCREENSHOT_DIR;
  if (folder) await page.screenshot({ path: `${folder}/${name}.png` });
}

describe('a markdown file on a wide window', () => {
  let pane: WatchedPage;
  beforeAll(async () => {
    pane = await paneAt(1280);
  });
  afterAll(() => pane?.context.close());

  it('shows the toolbar and the rendering beside the editor, without the hint', async () => {
    const { page } = pane;
    await page.waitForSelector('.tv-preview-side .md-body h1');
    // The toolbar's buttons load on first use, beside the renderer.
    await page.locator('.cm-md-toolbar button').first().waitFor();
    expect(await page.locator('.cm-md-toolbar button').evaluateAll((bs) => bs.map((b) => b.getAttribute('title')))).toEqual([
      'Heading 1', 'Heading 2', 'Bold', 'Italic', 'Inline code', 'Link', 'Bullet list', 'Numbered list', 'Quote', 'Image',
    ]);
    // Every face sets its line height to its font size, whatever font it has.
    const faces = await page
      .locator('.cm-md-toolbar button')
      .evaluateAll((bs) => bs.map((b) => [b.getAttribute('title'), getComputedStyle(b).lineHeight === getComputedStyle(b).fontSize]));
    expect(faces.filter(([, unit]) => !unit)).toEqual([]);
    expect(await page.locator('.tv-hint').count()).toBe(0);
    expect(await page.locator('.tv-silhouette').count()).toBe(0);
    const [column, preview] = await Promise.all(
      ['.tv-pane-column', '.tv-preview-side'].map((css) => page.locator(css).evaluate((e) => e.getBoundingClientRect().width)),
    );
    expect(Math.abs(column - preview)).toBeLessThanOrEqual(1);
    await keepScreenshot(pane, 'pane-markdown-wide');
  });

  it('wraps the selected words with a press on Bold, keeping the selection, and the preview follows', async () => {
    const { page } = pane;
    await page.locator('.cm-line', { hasText: 'to open the command palette' }).click();
    await page.keyboard.press('End');
    await page.keyboard.press('Shift+Home');
    await page.locator('.cm-md-toolbar button[title="Bold"]').click();
    expect(await page.locator('.cm-line', { hasText: 'to open the command palette' }).textContent()).toBe('**Press `⌘K` to open the command palette.**');
    expect(await page.evaluate(() => getSelection()?.toString())).toBe('Press `⌘K` to open the command palette.');
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.tv-preview-side strong')].some((e) => e.textContent?.startsWith('Press')),
    );
  });

  it('opens a web link in a new tab and never moves the page', async () => {
    const { page, context } = pane;
    await page.evaluate(() => window.paneFixture.replaceText('[site](https://example.test/x) [note](other.md)'));
    const link = page.locator('.tv-preview-side a', { hasText: 'site' });
    await link.waitFor();
    const popup = context.waitForEvent('page');
    await link.click();
    expect((await popup).url()).toBe('https://example.test/x');
    await page.locator('.tv-preview-side a', { hasText: 'note' }).click();
    expect(page.url()).toBe(fixture.url);
    expect(context.pages()).toHaveLength(2);
  });

  it('shows the silhouette, and no toolbar, for a code file', async () => {
    const { page } = pane;
    await page.evaluate(() => window.paneFixture.openPath('src/predict.ts'));
    await page.waitForSelector('.tv-silhouette .tv-silhouette-row');
    expect(await page.locator('.cm-md-toolbar').count()).toBe(0);
    expect(await page.locator('.tv-silhouette').evaluate((e) => e.getBoundingClientRect().width)).toBe(60);
    await keepScreenshot(pane, 'pane-code-wide');
  });
});

describe('a markdown file on a narrow window', () => {
  it('covers the editor with the rendering and shows no silhouette for code', async () => {
    const pane = await paneAt(560);
    try {
      const { page } = pane;
      await page.waitForSelector('.tv-preview-overlay .md-body h1');
      expect(await page.locator('.tv-preview-side').count()).toBe(0);
      await keepScreenshot(pane, 'pane-markdown-narrow');
      await page.evaluate(() => window.paneFixture.openPath('src/predict.ts'));
      await page.waitForSelector('.tv-preview-overlay', { state: 'detached' });
      expect(await page.locator('.tv-silhouette').count()).toBe(0);
    } finally {
      await pane.context.close();
    }
  });
});
