// The phone layout in Chromium with phone emulation: a fake phone shell whose bridge records every
// command, on the test build, which talks to the stand-in service and relay on loopback.
import { randomBytes } from 'node:crypto';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService, type HostedService } from '../../servers/hostedService.mjs';
import { startRelay, type Relay } from '../../servers/relay.mjs';
import { launchBrowser, openPage, testBuild, type WatchedPage } from './browser';

const ROOT = fileURLToPath(new URL('../../..', import.meta.url));
const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/120.0 Mobile Safari/537.36';
const FOLDER = '/home/me/project';

let service: HostedService;
let relay: Relay;
let browser: Browser;
let open: WatchedPage[] = [];

beforeAll(async () => {
  const build = testBuild();
  const secret = randomBytes(16).toString('hex');
  relay = await startRelay({ port: build.relayPort, secret });
  service = await startHostedService({ distDir: build.dist, port: build.servicePort, relaySecret: secret });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await service?.close();
  await relay?.close();
});

afterEach(async () => {
  const pages = open;
  open = [];
  for (const { context } of pages) await context.close();
  expect(pages.flatMap((p) => p.errors)).toEqual([]);
});

interface ShellSetup {
  /** The stored session token; none for a signed-out user. */
  token: string | null;
  /** The link the program was started with. */
  startLink: string | null;
  folder: string;
}

/**
 * The phone shell's two globals, defined before any page script. Its `invoke` records every call;
 * the git commands reject as where git is missing, the folder dialog picks `folder` with one file.
 */
function phoneShell({ token, startLink, folder }: ShellSetup) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  (window as unknown as { shellCalls: typeof calls }).shellCalls = calls;
  if (token) localStorage.setItem('tovren.native.token', token);
  const answers: Record<string, unknown> = {
    'plugin:deep-link|get_current': startLink ? [startLink] : null,
    'plugin:event|listen': null,
    'plugin:dialog|open': folder,
    'plugin:fs|read_dir': [{ name: 'main.ts', isFile: true, isDirectory: false, isSymlink: false }],
    'plugin:fs|read_text_file': 'export const answer = 42;\n',
  };
  let callbacks = 0;
  (window as unknown as Record<string, unknown>).__TOVREN_IPC__ = {};
  (window as unknown as Record<string, unknown>).__TOVREN_INTERNALS__ = {
    invoke: async (cmd: string, args: Record<string, unknown>) => {
      calls.push({ cmd, args });
      if (cmd.startsWith('git_')) throw 'git: command not found';
      return answers[cmd] ?? null;
    },
    registerCallback: () => ++callbacks,
    unregisterCallback() {},
    runCallback() {},
    metadata: { currentWindow: { label: 'main' } },
  };
}

interface PhoneOptions {
  userAgent?: string;
  signedIn?: boolean;
  startLink?: string;
}

async function openPhone({ userAgent = IPHONE, signedIn = true, startLink }: PhoneOptions = {}): Promise<Page> {
  const watched = await openPage(browser, {
    userAgent,
    viewport: { width: 390, height: 844 },
    hasTouch: true,
    isMobile: true,
    deviceScaleFactor: 1,
  });
  open.push(watched);
  const token = signedIn ? service.createSession({ name: 'Ada', email: 'ada@example.com', avatar_url: null }) : null;
  const setup: ShellSetup = { token, startLink: startLink ?? null, folder: FOLDER };
  await watched.page.addInitScript(phoneShell, setup);
  await watched.page.goto(`${service.url}/app`);
  await watched.page.waitForSelector('[data-road="phone"] .tv-tabbar');
  return watched.page;
}

const shellCalls = (page: Page, cmd: string) =>
  page.evaluate((name) => (window as unknown as { shellCalls: { cmd: string; args: unknown }[] }).shellCalls.filter((c) => c.cmd === name), cmd);
const tabButton = (page: Page, label: string) => page.locator('.tv-tabbar-button', { hasText: label });
const accessoryKey = (page: Page, label: string) => page.locator('.tv-accessory-key', { hasText: label }).first();
const lineText = (page: Page, line: number) => page.locator('.cm-line').nth(line - 1).innerText();
const editorText = (page: Page) => page.locator('.cm-content').innerText();
const focusInEditor = (page: Page) => page.evaluate(() => document.activeElement?.closest('.cm-editor') != null);
const headings = (page: Page) => page.locator('.tv-phone-heading').allInnerTexts();

/** While the editor has the focus the accessory bar covers the tab bar: the keyboard goes first. */
async function hideKeyboard(page: Page): Promise<void> {
  if ((await page.locator('.tv-accessory-bar').count()) === 0) return;
  await page.getByRole('button', { name: 'Hide keyboard' }).tap();
  await page.waitForSelector('.tv-accessory-bar', { state: 'detached' });
}

async function showTab(page: Page, label: string): Promise<void> {
  await hideKeyboard(page);
  await tabButton(page, label).tap();
  await page.waitForSelector(`.tv-tabbar-on:has-text("${label}")`);
}

/** Opens the sample file from the Files tab; the editor tab comes up with it. */
async function openSample(page: Page, name = 'predict.ts'): Promise<void> {
  await page.locator('.tv-phone-row', { hasText: name }).first().tap();
  await page.waitForSelector('.tv-tabbar-on:has-text("Editor")');
  await page.waitForSelector('.cm-content .cm-line');
}

/** A new empty file in the editor, with the caret in it. */
async function openNewFile(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'New file' }).tap();
  await page.waitForSelector('.tv-tabbar-on:has-text("Editor")');
  await page.waitForFunction(() => document.activeElement?.closest('.cm-editor') != null);
}

async function caretAtEndOf(page: Page, line: number): Promise<void> {
  await page.locator('.cm-line').nth(line - 1).tap();
  await page.keyboard.press('End');
}

describe('phone layout', () => {
  it('has the four tabs and Settings, and each tab shows its body', async () => {
    const page = await openPhone();
    expect(await page.locator('.tv-tabbar-label').allInnerTexts()).toEqual(['Files', 'Editor', 'Changes', 'Sync', 'Settings']);
    expect(await page.locator('.tv-files-title').innerText()).toBe('Files');
    // Nothing opened, nothing held: only the sample project.
    expect(await headings(page)).toEqual(['TOVREN-CORE']);
    await page.screenshot({ path: `${ROOT}build/phone-files.png` });

    await openSample(page, 'model.ts');
    await page.waitForSelector('.tv-tab-label:has-text("model.ts")');
    await page.screenshot({ path: `${ROOT}build/phone-editor-keys.png` });
    await hideKeyboard(page);
    await page.screenshot({ path: `${ROOT}build/phone-editor.png` });

    await showTab(page, 'Files');
    // Opening a sample file makes no buffer: OPEN waits for an edit.
    expect(await headings(page)).toEqual(['RECENT', 'TOVREN-CORE']);
    const recent = page.locator('section[aria-label="Recent"] .tv-phone-row');
    expect(await recent.allInnerTexts()).toEqual(['model.ts\njust now']);
    expect(await recent.getAttribute('class')).toContain('tv-phone-row-active');
    // From RECENT as from the tree: the file opens in the Editor tab.
    await showTab(page, 'Editor');
    await page.getByRole('tab', { name: 'predict.ts' }).tap();
    await showTab(page, 'Files');
    await recent.filter({ hasText: 'model.ts' }).tap();
    await page.waitForSelector('.tv-tabbar-on:has-text("Editor")');
    expect(await page.locator('[role="tab"][aria-selected="true"] .tv-tab-label').innerText()).toBe('model.ts');

    // The git commands reject: the Changes view works on the local history.
    await showTab(page, 'Changes');
    await page.getByRole('heading', { name: 'CLOUD HISTORY' }).waitFor();
    await page.screenshot({ path: `${ROOT}build/phone-changes.png` });

    await showTab(page, 'Sync');
    await page.waitForFunction(() => !document.querySelector('.tv-phone-body [role="progressbar"]'));
    await page.screenshot({ path: `${ROOT}build/phone-sync.png` });

    const drawer = page.getByRole('dialog', { name: 'Settings' });
    const openDrawer = async () => {
      await tabButton(page, 'Settings').tap();
      await page.waitForSelector('.tv-tabbar-on:has-text("Settings")');
      await drawer.locator('.tv-settings-account').waitFor();
    };
    const closed = async () => {
      await page.waitForSelector('.tv-tabbar-on:has-text("Settings")', { state: 'detached' });
      expect(await drawer.count()).toBe(0);
    };
    await openDrawer();
    expect(await tabButton(page, 'Settings').evaluate((b) => getComputedStyle(b).color)).toBe('rgb(255, 100, 0)');
    // The drawer and its outside layer end where the tab bar begins, so the bar stays in reach.
    const barTop = await page.locator('.tv-tabbar').evaluate((bar) => bar.getBoundingClientRect().top);
    for (const css of ['.tv-settings', '.tv-settings-layer']) {
      expect(await page.locator(css).evaluate((e) => e.getBoundingClientRect().bottom)).toBeCloseTo(barTop, 1);
    }
    await page.screenshot({ path: `${ROOT}build/phone-settings.png` });
    // A second press of Settings closes it, and so does a tap on the strip left of it.
    await tabButton(page, 'Settings').tap();
    await closed();
    await openDrawer();
    await page.touchscreen.tap(10, 400);
    await closed();
  });

  it.each([
    { agent: 'Android', userAgent: ANDROID, padding: '16px' },
    { agent: 'Mobile', userAgent: IPHONE, padding: '0px' },
  ])('keeps $padding below the tab bar on $agent, and the settings drawer above it', async ({ userAgent, padding }) => {
    const page = await openPhone({ userAgent });
    const bar = page.locator('.tv-tabbar');
    expect(await bar.evaluate((e) => getComputedStyle(e).paddingBottom)).toBe(padding);
    await tabButton(page, 'Settings').tap();
    const barTop = await bar.evaluate((e) => e.getBoundingClientRect().top);
    expect(await page.getByRole('dialog', { name: 'Settings' }).evaluate((e) => e.getBoundingClientRect().bottom)).toBeCloseTo(barTop, 1);
  });
});

describe('keyboard accessory bar', () => {
  it('shows only while the editor has the focus; "( )" over a selection leaves the caret inside', async () => {
    const page = await openPhone();
    expect(await page.locator('.tv-accessory-bar').count()).toBe(0);
    await openNewFile(page);
    await page.waitForSelector('.tv-accessory-bar');
    await page.keyboard.type('abc');
    await page.keyboard.press('Shift+Home');
    await accessoryKey(page, '( )').tap();
    expect(await focusInEditor(page)).toBe(true);
    await page.keyboard.type('x');
    expect(await editorText(page)).toBe('(x)');

    await accessoryKey(page, '=>').tap();
    await page.keyboard.type('y');
    expect(await editorText(page)).toBe('(x=> y)');

    await page.getByRole('button', { name: 'Hide keyboard' }).tap();
    await page.waitForSelector('.tv-accessory-bar', { state: 'detached' });
    expect(await focusInEditor(page)).toBe(false);
  });

  it('shows with the focus in the search panel and inserts into the document there', async () => {
    const page = await openPhone();
    await openNewFile(page);
    await page.keyboard.type('ab');
    await page.getByRole('button', { name: 'Find in file' }).tap();
    await page.waitForSelector('.cm-search input[name="search"]:focus');
    await page.waitForSelector('.tv-accessory-bar');
    await accessoryKey(page, ';').tap();
    expect(await editorText(page)).toBe('ab;');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('cm-content'))).toBe(true);
  });

  const GHOST = '.cm-tovren-ghost-text';
  const JUMP_HINT = '.cm-tovren-jump-hint';

  /** A suggestion for a new line after line 8 of the sample file. */
  async function ghostShowing(page: Page): Promise<void> {
    await openSample(page);
    await caretAtEndOf(page, 8);
    await page.keyboard.press('Enter');
    await page.keyboard.type('let total');
    await expect(page.locator(GHOST).innerText()).resolves.toBe(' = ');
  }

  it.each([
    {
      name: 'accepts a ghost suggestion',
      setup: ghostShowing,
      check: async (page: Page) => {
        expect((await lineText(page, 9)).trim()).toBe('let total =');
        expect(await page.locator(GHOST).count()).toBe(0);
      },
    },
    {
      name: 'jumps to the hint when only a hint shows',
      setup: async (page: Page) => {
        await ghostShowing(page);
        await page.keyboard.press('Tab');
        await page.waitForSelector(JUMP_HINT);
        expect(await page.locator(GHOST).count()).toBe(0);
      },
      check: async (page: Page) => {
        await page.keyboard.type('Z');
        expect(await lineText(page, 14)).toBe('  warm(Z) { this.#model.preload(); }');
      },
    },
    {
      name: 'inserts two spaces with neither',
      setup: openNewFile,
      check: async (page: Page) => {
        await page.keyboard.type('x');
        expect(await editorText(page)).toBe('  x');
      },
    },
  ])('Tab $name', async ({ setup, check }) => {
    const page = await openPhone();
    await setup(page);
    await accessoryKey(page, 'Tab').tap();
    expect(await focusInEditor(page)).toBe(true);
    await check(page);
  });

  it('lets a view-only guest change nothing', async () => {
    const ownerToken = service.createSession({ name: 'Olga Owner', email: 'olga@example.com', avatar_url: null });
    const response = await fetch(`${service.url}/api/shares`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${ownerToken}` },
      body: JSON.stringify({ path: 'notes.md', role: 'read', viewAccess: 'anyone' }),
    });
    const share = (await response.json()) as { url: string; room: string };
    const page = await openPhone({ startLink: share.url });
    await page.waitForSelector('.tv-tabbar-on:has-text("Editor")');
    await page.waitForSelector('.cm-content[contenteditable="false"]');
    await expect.poll(() => relay.sockets(share.room)).toBe(1);
    const before = await editorText(page);
    await page.getByRole('button', { name: 'Find in file' }).tap();
    await page.waitForSelector('.tv-accessory-bar');
    for (const label of ['( )', '=>', '#', 'Tab']) await accessoryKey(page, label).tap();
    expect(await editorText(page)).toBe(before);
    expect(relay.text(share.room)).toBe('');
  });
});

describe('tabs and the workspace', () => {
  it('keeps what was typed when the editor is left before its save ran', async () => {
    const page = await openPhone();
    await openSample(page);
    await caretAtEndOf(page, 1);
    await page.keyboard.type(' // kept');
    await hideKeyboard(page);
    // There and back in a few frames, well inside the save's wait after the last key.
    const away = await page.evaluate(async () => {
      const start = performance.now();
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const press = (label: string) =>
        [...document.querySelectorAll<HTMLElement>('.tv-tabbar-button')].find((b) => b.textContent?.includes(label))?.click();
      press('Files');
      await frame();
      const filesShown = document.querySelector('.tv-files') !== null;
      press('Editor');
      await frame();
      return { filesShown, ms: performance.now() - start };
    });
    expect(away.filesShown).toBe(true);
    expect(away.ms).toBeLessThan(600);
    await page.waitForSelector('.cm-content .cm-line');
    expect(await lineText(page, 1)).toMatch(/ \/\/ kept$/);
  });

  it('asks git for the status at every press of Changes', async () => {
    const page = await openPhone();
    await openSample(page);
    await page.keyboard.press('Control+k');
    await page.locator('.tv-palette-input:focus').waitFor();
    await page.keyboard.type('Open Folder');
    await page.keyboard.press('Enter');
    // The opened folder is the repository folder; its first status request fails.
    await page.waitForFunction(() => (window as unknown as { shellCalls: { cmd: string }[] }).shellCalls.some((c) => c.cmd === 'git_status'));
    await showTab(page, 'Changes');
    await page.getByRole('heading', { name: 'CLOUD HISTORY' }).waitFor();
    const asked = (await shellCalls(page, 'git_status')).length;
    for (const more of [1, 2]) {
      await tabButton(page, 'Changes').tap();
      await expect.poll(async () => (await shellCalls(page, 'git_status')).length).toBe(asked + more);
    }
    expect((await shellCalls(page, 'git_status')).at(-1)?.args).toEqual({ repo: FOLDER });
  });

  it.each([
    { name: 'cancelled', answer: 'dismiss', folders: [] },
    { name: 'answered empty', answer: '', folders: [] },
    { name: 'answered with a name', answer: 'notes', folders: ['notes'] },
    { name: 'answered later, as a shell dialog does', answer: 'async:drafts', folders: ['drafts'] },
    { name: 'not shown (the dialog throws)', answer: 'throw', folders: [] },
  ])('makes a new folder only when the prompt is $name', async ({ answer, folders }) => {
    const page = await openPhone();
    const asked: string[] = [];
    if (answer === 'throw' || answer.startsWith('async:')) {
      await page.evaluate((reply) => {
        window.prompt = ((message: string) => {
          (window as unknown as { asked: string }).asked = message;
          if (reply === 'throw') throw new Error('no dialogs here');
          return Promise.resolve(reply.slice('async:'.length));
        }) as unknown as typeof window.prompt;
      }, answer);
    } else {
      page.once('dialog', (dialog) => {
        asked.push(dialog.message());
        void (answer === 'dismiss' ? dialog.dismiss() : dialog.accept(answer));
      });
    }
    await page.getByRole('button', { name: 'New folder' }).tap();
    const message = asked[0] ?? (await page.evaluate(() => (window as unknown as { asked: string }).asked));
    expect(message).toBe('New folder name');
    if (folders.length > 0) await page.waitForSelector('section[aria-label="Open"]');
    expect(await page.locator('section[aria-label="Open"] .tv-phone-row').allInnerTexts()).toEqual(folders);
    // Nothing is made on disk.
    expect(await shellCalls(page, 'plugin:fs|mkdir')).toEqual([]);
  });

  it('opens the service sign-in address through the opener when signed out', async () => {
    const page = await openPhone({ signedIn: false });
    await showTab(page, 'Sync');
    await page.getByRole('button', { name: 'Sign in with GitHub' }).tap();
    await expect.poll(async () => (await shellCalls(page, 'plugin:opener|open_url')).length).toBe(1);
    const [{ args }] = await shellCalls(page, 'plugin:opener|open_url');
    expect((args as { url: string }).url).toMatch(new RegExp(`^${service.url}/api/auth/github\\?native=1&challenge=[\\w-]+$`));
  });
});
