// Debian's Chromium driven through playwright-core, one fresh browser per test file.
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from 'playwright-core';
import { afterAll, beforeAll, expect } from 'vitest';
import { SESSION_COOKIE, startHostedService, type HostedService } from '../../servers/hostedService.mjs';

export const CHROMIUM_PATH = '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** The hosted web build the suites drive; `npm run build` makes it. */
export const DIST_DIR = fileURLToPath(new URL('../../../dist', import.meta.url));

export function requireDist(): string {
  if (!existsSync(`${DIST_DIR}/index.html`)) {
    throw new Error(`no web build in ${DIST_DIR}: run "npm run build" first`);
  }
  return DIST_DIR;
}

/** The repository's folder, with a trailing slash. */
export const ROOT = fileURLToPath(new URL('../../..', import.meta.url));

export interface TestBuild {
  dist: string;
  /** The loopback ports the build's service address and relay address name. */
  servicePort: number;
  relayPort: number;
}

function cachedSetting(cache: string, name: string): string | undefined {
  return process.env[name] ?? new RegExp(`^${name}:STRING=(\\d+)$`, 'm').exec(cache)?.[1];
}

/** The web build made for tests, which talks to the stand-ins on loopback: from ctest, else from the build folder. */
export function testBuild(): TestBuild {
  const cache = existsSync(`${ROOT}build/CMakeCache.txt`) ? readFileSync(`${ROOT}build/CMakeCache.txt`, 'utf8') : '';
  const servicePort = cachedSetting(cache, 'TOVREN_TEST_SERVICE_PORT');
  const relayPort = cachedSetting(cache, 'TOVREN_TEST_RELAY_PORT');
  const dist = process.env.TOVREN_TEST_DIST ?? `${ROOT}build/dist-test`;
  if (!servicePort || !relayPort || !existsSync(`${dist}/index.html`)) {
    throw new Error('no test build with its ports: configure and build with cmake first');
  }
  return { dist, servicePort: Number(servicePort), relayPort: Number(relayPort) };
}

/** A browser with its own temporary profile; every `newContext` starts with empty storage. */
export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS });
}

export interface WatchedPage {
  context: BrowserContext;
  page: Page;
  /** Uncaught page errors and the page's own console errors, in order. */
  errors: string[];
  /** Requests that left the loopback host; each was answered empty instead. */
  external: string[];
}

function isLoopback(url: URL): boolean {
  return url.hostname === '127.0.0.1' || url.hostname === 'localhost' || url.hostname === '[::1]';
}

/**
 * A page in a context of its own that records whatever goes wrong in it. The machine has no
 * network: outside hosts (the web fonts) get an empty answer, so a test sees only its own faults.
 */
export async function openPage(browser: Browser, options: BrowserContextOptions = {}): Promise<WatchedPage> {
  const context = await browser.newContext(options);
  const external: string[] = [];
  await context.route(
    (url) => url.protocol.startsWith('http') && !isLoopback(url),
    (route) => {
      external.push(route.request().url());
      return route.fulfill({ status: 200, body: '' });
    },
  );
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    // Chromium reports every answer with an error status this way; those are the servers' doing.
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
      errors.push(message.text());
    }
  });
  return { context, page, errors, external };
}

/**
 * A page of its own for a new signed-in user of the stand-in service, who collaborates under
 * `name`. Its `token` is the session, also good as a bearer token for the service's calls; given
 * one, the page is another window of that session's user.
 */
export async function openPersonPage(
  browser: Browser,
  service: HostedService,
  name: string,
  email: string,
  token = service.createSession({ name, email, avatar_url: null }),
): Promise<WatchedPage & { token: string }> {
  const watched = await openPage(browser, { viewport: { width: 1200, height: 760 } });
  await watched.context.addCookies([{ name: SESSION_COOKIE, value: token, url: service.url }]);
  await watched.context.addInitScript((shown) => localStorage.setItem('tovren.collab.name', shown), name);
  return { ...watched, token };
}

/** Gives the page's context a session of a new test user of the stand-in service. */
export async function signIn(page: Page, service: HostedService, name = 'Ada'): Promise<void> {
  const token = service.createSession({ name, email: 'ada@example.com', avatar_url: null });
  await page.context().addCookies([{ name: SESSION_COOKIE, value: token, url: service.url }]);
}

/**
 * For the enclosing suite: a stand-in service and one page of the app at 1140×720, signed in as
 * `name`, with the editor up. The suite fails if the page reported an error of its own.
 */
export function useSignedInPage(name = 'Ada'): () => Page {
  let service: HostedService | undefined;
  let browser: Browser | undefined;
  let watched: WatchedPage | undefined;
  beforeAll(async () => {
    service = await startHostedService({ distDir: requireDist() });
    browser = await launchBrowser();
    watched = await openPage(browser, { viewport: { width: 1140, height: 720 } });
    await signIn(watched.page, service, name);
    await watched.page.goto(`${service.url}/app`);
    await watched.page.waitForSelector('[data-road="main"] .cm-content');
  });
  afterAll(async () => {
    await watched?.context.close();
    await browser?.close();
    await service?.close();
    expect(watched?.errors ?? []).toEqual([]);
  });
  return () => {
    if (!watched) throw new Error('the page did not open');
    return watched.page;
  };
}
