// The hosted web build in Chromium: which road the root takes, the join code's way
// through the address and session storage, and the saved theme before the first render.
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService, type HostedService } from '../../servers/hostedService.mjs';
import { launchBrowser, openPage, requireDist, signIn, type WatchedPage } from './browser';

let browser: Browser;
let service: HostedService;
let open: WatchedPage[] = [];

beforeAll(async () => {
  service = await startHostedService({ distDir: requireDist() });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await service?.close();
});

afterEach(async () => {
  service.requests.length = 0;
  const pages = open;
  open = [];
  for (const { context } of pages) await context.close();
  expect(pages.flatMap((p) => p.errors)).toEqual([]);
});

async function newPage(options?: Parameters<typeof openPage>[1]): Promise<Page> {
  const watched = await openPage(browser, options);
  open.push(watched);
  return watched.page;
}

const waitForRoad = (page: Page, name: string) => page.waitForSelector(`[data-road="${name}"]`);
const storedJoin = (page: Page) => page.evaluate(() => sessionStorage.getItem('tovren.join'));
const meRequests = () => service.requests.filter((r) => r.path === '/api/me').length;

describe('web road', () => {
  it('shows the sign-in screen to a signed-out visitor', async () => {
    const page = await newPage();
    await page.goto(`${service.url}/app`);
    await waitForRoad(page, 'signin');
    await page.getByRole('heading', { name: 'Sign in to Tovren' }).waitFor();
    expect(await page.evaluate(() => document.documentElement.dataset.platform)).toBe('web');
    expect(meRequests()).toBe(1);
    // The entry names its files relative to itself, and "/app" still finds them.
    const sources = await page.evaluate(() =>
      [...document.querySelectorAll('script[src], link[rel="stylesheet"][href^="."], link[rel="stylesheet"][href^="/"]')].map(
        (element) => element.getAttribute('src') ?? element.getAttribute('href'),
      ),
    );
    expect(sources.length).toBeGreaterThan(1);
    for (const source of sources) expect(source).toMatch(/^\.\/assets\//);
  });

  it('keeps a join code from the address, cleans the address and shows the viewer', async () => {
    const page = await newPage();
    await page.goto(`${service.url}/app?join=abc#frag`);
    await waitForRoad(page, 'viewer');
    // The service knows no such code.
    await page.getByRole('heading', { name: 'This link is no longer available' }).waitFor();
    const address = new URL(page.url());
    expect([address.pathname, address.search, address.hash]).toEqual(['/app', '', '']);
    expect(await storedJoin(page)).toBe('abc');

    // Choosing to sign in leaves the viewer for good; the code keeps waiting.
    await page.getByRole('button', { name: 'Sign in to Tovren' }).click();
    await waitForRoad(page, 'signin');
    expect(await storedJoin(page)).toBe('abc');
  });

  it('uses a code stored by an earlier load when the address has an empty one', async () => {
    const page = await newPage();
    await page.goto(`${service.url}/app?join=first`);
    await waitForRoad(page, 'viewer');
    await page.goto(`${service.url}/app?join=`);
    await waitForRoad(page, 'viewer');
    expect(await storedJoin(page)).toBe('first');
    expect(new URL(page.url()).search).toBe('?join=');
  });

  it('takes the waiting code once the visitor comes back signed in', async () => {
    const page = await newPage();
    await page.goto(`${service.url}/app?join=xyz`);
    await waitForRoad(page, 'viewer');
    await signIn(page, service);
    await page.reload();
    await waitForRoad(page, 'main');
    await page.waitForFunction(() => sessionStorage.getItem('tovren.join') === null);
    await page.waitForSelector('.cm-editor');
  });

  it('falls back to the sign-in screen when the session check fails', async () => {
    service.override('GET', '/api/me', { status: 200, body: 'not json', contentType: 'text/plain' });
    try {
      const page = await newPage();
      await signIn(page, service);
      await page.goto(`${service.url}/app`);
      await waitForRoad(page, 'signin');
    } finally {
      service.clearOverrides();
    }
  });
});

describe('saved preferences', () => {
  // Records the document's theme at the moment the root first receives content.
  function recordFirstRender() {
    const record = (window as unknown as { firstRender?: { theme: string | null; accent: string } });
    new MutationObserver((_, observer) => {
      const root = document.getElementById('root');
      if (!root?.firstChild) return;
      record.firstRender = {
        theme: document.documentElement.getAttribute('data-theme'),
        accent: document.documentElement.style.getPropertyValue('--accent'),
      };
      observer.disconnect();
    }).observe(document, { childList: true, subtree: true });
  }

  it.each([
    { stored: 'light', theme: 'light', bg: 'rgb(253, 253, 252)' },
    { stored: 'dark', theme: 'dark', bg: 'rgb(13, 15, 19)' },
    { stored: 'solarized', theme: 'dark', bg: 'rgb(13, 15, 19)' },
  ])('a saved theme of $stored shows as $theme from the first render', async ({ stored, theme, bg }) => {
    const page = await newPage();
    await page.addInitScript(
      ([savedTheme]) => {
        localStorage.setItem('tovren.theme', savedTheme);
        localStorage.setItem('tovren.accent', '#3ddc97');
      },
      [stored],
    );
    await page.addInitScript(recordFirstRender);
    await page.goto(`${service.url}/app`);
    await waitForRoad(page, 'signin');
    const first = await page.evaluate(() => (window as unknown as { firstRender: unknown }).firstRender);
    expect(first).toEqual({ theme, accent: '#3ddc97' });
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(bg);
  });

  it('is dark before the main script runs', async () => {
    const page = await newPage();
    await page.route('**/assets/*.js', (route) => route.abort());
    await page.goto(`${service.url}/app`);
    expect(await page.evaluate(() => document.documentElement.getAttribute('data-theme'))).toBe('dark');
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgb(13, 15, 19)');
    // The aborted script is this test's own doing, not a fault of the page.
    await open.pop()?.context.close();
  });
});

describe('failing page facilities', () => {
  // Each breaks one facility before any page script runs; the page must still choose its road.
  // A code that cannot be stored stays in the address rather than being lost.
  it.each([
    { name: 'storage reads', script: 'Storage.prototype.getItem = () => { throw new Error("denied") }', search: '' },
    { name: 'storage writes', script: 'Storage.prototype.setItem = () => { throw new Error("full") }', search: '?join=abc' },
    {
      name: 'the history API',
      script: 'History.prototype.replaceState = () => { throw new Error("blocked") }',
      search: '?join=abc',
    },
  ])('a page whose $name throw still shows the viewer', async ({ script, search }) => {
    const page = await newPage();
    await page.addInitScript(script);
    await page.goto(`${service.url}/app?join=abc`);
    await waitForRoad(page, 'viewer');
    expect(new URL(page.url()).search).toBe(search);
  });
});

describe('shell roads', () => {
  // A shell whose bridge answers every command with null: no start-up link, nothing to listen to.
  const shellGlobal = `
    window.__TOVREN_IPC__ = {};
    window.__TOVREN_INTERNALS__ = {
      invoke: async () => null,
      registerCallback: () => 1,
      unregisterCallback() {},
      runCallback() {},
      metadata: { currentWindow: { label: 'main' } },
    };`;

  it('shows the main layout at once in the desktop shell, with nobody signed in', async () => {
    const page = await newPage();
    await page.addInitScript(shellGlobal);
    await page.goto(`${service.url}/app?join=abc`);
    await waitForRoad(page, 'main');
    expect(await page.evaluate(() => document.documentElement.dataset.platform)).toBe('desktopShell');
    // Without a stored token the shell asks nobody who is signed in.
    expect(meRequests()).toBe(0);
  });

  it('shows the phone layout in the mobile shell and locks page zoom', async () => {
    const page = await newPage({ userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile Safari/537.36' });
    await page.addInitScript(shellGlobal);
    await page.goto(`${service.url}/app`);
    await waitForRoad(page, 'phone');
    await page.waitForSelector('[data-road="phone"] h1');
    expect(await page.evaluate(() => document.documentElement.dataset.platform)).toBe('mobileShell');
    expect(await page.getAttribute('meta[name="viewport"]', 'content')).toBe(
      'width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no, viewport-fit=cover',
    );
  });
});
