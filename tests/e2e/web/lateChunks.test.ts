// Hands quicker than the network in the hosted web build: the command palette and the markdown
// toolbar load on first use, and their answers are held back here, so the user's keys and clicks
// come before them.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService, type HostedService } from '../../servers/hostedService.mjs';
import { launchBrowser, openPage, requireDist, signIn, type WatchedPage } from './browser';

let service: HostedService;
let browser: Browser;
let watched: WatchedPage;
let page: Page;

interface HeldChunk {
  /** Resolves once the page has asked for the chunk. */
  asked: Promise<void>;
  release: () => void;
}

/** Holds the answer to the page's request for a built chunk until `release`. */
async function holdChunk(context: BrowserContext, name: string): Promise<HeldChunk> {
  let asked!: () => void;
  let release!: () => void;
  const held: HeldChunk = { asked: new Promise((resolve) => (asked = resolve)), release: () => release() };
  const released = new Promise<void>((resolve) => (release = resolve));
  await context.route(new RegExp(`/assets/${name}-[\\w-]+\\.js$`), async (route) => {
    asked();
    await released;
    await route.continue();
  });
  return held;
}

let palette: HeldChunk;
let toolbar: HeldChunk;

beforeAll(async () => {
  service = await startHostedService({ distDir: requireDist() });
  browser = await launchBrowser();
  watched = await openPage(browser, { viewport: { width: 1140, height: 720 } });
  page = watched.page;
  palette = await holdChunk(watched.context, 'CommandPalette');
  toolbar = await holdChunk(watched.context, 'MarkdownToolbar');
  await signIn(page, service);
  await page.goto(`${service.url}/app`);
  await page.waitForSelector('[data-road="main"] .cm-content');
});

afterAll(async () => {
  palette?.release();
  toolbar?.release();
  await watched?.context.close();
  await browser?.close();
  await service?.close();
  expect(watched?.errors ?? []).toEqual([]);
});

const editorText = () => page.locator('.cm-content').innerText();
const focusInEditor = () => page.evaluate(() => document.activeElement?.closest('.cm-editor') != null);

describe('before a chunk arrives', () => {
  it('asks for both chunks once the first screen is up, before they are used', async () => {
    await Promise.all([palette.asked, toolbar.asked]);
  });

  it('keys typed right after the first Mod-K go into the palette query, not into the file', async () => {
    await page.locator('.cm-line').first().click();
    const before = await editorText();
    await page.keyboard.press('Control+k');
    await page.keyboard.type('save');
    expect(await editorText()).toBe(before);
    palette.release();
    const input = page.locator('.tv-palette-input');
    await expect.poll(() => input.inputValue()).toBe('save');
    await expect.poll(() => page.evaluate(() => document.activeElement?.classList.contains('tv-palette-input'))).toBe(true);
    await page.keyboard.type(' as');
    expect(await page.locator('.tv-palette-label').allInnerTexts()).toEqual(['Save As…']);
    await page.keyboard.press('Escape');
    expect([await page.locator('.tv-palette').count(), await editorText()]).toEqual([0, before]);
  });

  it('a click in the first markdown file before its toolbar arrives leaves the focus in the editor', async () => {
    await page.locator('section[aria-label="Sample project"] [data-path="docs/README.md"]').click();
    await page.locator('[role="tab"][aria-selected="true"]').filter({ hasText: 'README.md' }).waitFor();
    await page.locator('.cm-line').nth(1).click();
    expect(await focusInEditor()).toBe(true);
    toolbar.release();
    await page.getByTitle('Bold').waitFor();
    expect(await focusInEditor()).toBe(true);
    const before = await editorText();
    await page.keyboard.type('x');
    await expect.poll(() => editorText()).not.toBe(before);
  });
});
