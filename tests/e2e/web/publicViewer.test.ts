// Signed-out visitors in Chromium: the sign-in screen as the sign-in options arrive or fail, and
// share links opened in the public viewer against the stand-in service and our relay, with the
// owner editing in another browser context. The steps of one describe run in order.
import * as decoding from 'lib0/decoding';
import type { Browser, Page } from 'playwright-core';
import * as syncProtocol from 'y-protocols/sync';
import * as Y from 'yjs';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { SESSION_COOKIE, type HostedService } from '../../servers/hostedService.mjs';
import type { Relay } from '../../servers/relay.mjs';
import { openPage, openPersonPage, ROOT, type WatchedPage } from './browser';
import { startLiveServices, stopLiveServices, type LiveServices } from './liveServices';

const PASSCODE = 'open-sesame';
let live: LiveServices;
let service: HostedService;
let relay: Relay;
let browser: Browser;
const pages: WatchedPage[] = [];

beforeAll(async () => {
  live = await startLiveServices();
  ({ service, relay, browser } = live);
});

afterAll(async () => {
  expect(await stopLiveServices(live, pages)).toEqual([]);
});

afterEach(() => service.clearOverrides());

interface Visitor {
  page: Page;
  /** The sync messages the page sent to the relay, by kind. */
  syncSent: { kind: number; payload: Uint8Array }[];
  sockets: number;
}

/** A signed-out browser, whose frames to the relay are kept. */
async function visitor(): Promise<Visitor> {
  const watched = await openPage(browser, { viewport: { width: 1100, height: 720 } });
  pages.push(watched);
  const seen: Visitor = { page: watched.page, syncSent: [], sockets: 0 };
  watched.page.on('websocket', (socket) => {
    seen.sockets += 1;
    socket.on('framesent', ({ payload }) => {
      if (typeof payload === 'string') return;
      const decoder = decoding.createDecoder(new Uint8Array(payload));
      if (decoding.readVarUint(decoder) !== 0) return;
      const kind = decoding.readVarUint(decoder);
      seen.syncSent.push({ kind, payload: decoding.readVarUint8Array(decoder) });
    });
  });
  return seen;
}

/** Calls the service as the owner, from outside any page. */
async function asOwner(token: string, path: string, body: object): Promise<Record<string, unknown>> {
  const response = await fetch(`${service.url}${path}`, {
    method: 'POST',
    headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(response.ok).toBe(true);
  return (await response.json()) as Record<string, unknown>;
}

const waitForRoad = (page: Page, road: string) => page.waitForSelector(`[data-road="${road}"]`);
const heading = (page: Page) => page.locator('h1').innerText();
const guestAvatar = '.tv-avatar:has-text("GU")';

async function typeAtEnd(page: Page, text: string): Promise<void> {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

async function shareActiveFile(page: Page): Promise<string> {
  await page.locator('.tv-share-button').click();
  await page.waitForSelector('.tv-share-popover');
  return page.locator('.tv-share-field').first().inputValue();
}

describe('sign-in screen', () => {
  async function signInScreen(): Promise<Page> {
    const { page } = await visitor();
    await page.goto(`${service.url}/app`);
    await waitForRoad(page, 'signin');
    return page;
  }
  const providers = (page: Page) => page.locator('button').allInnerTexts();
  const noMethods = (page: Page) => page.getByText('No sign-in methods are configured yet.');

  it.each([
    ['one provider', { github: true, google: false }, ['Continue with GitHub'], false],
    ['none', { github: false, google: false }, [], true],
  ])('with %s configured shows %j', async (_label, body, shown, note) => {
    service.override('GET', '/api/auth/config', { body });
    const page = await signInScreen();
    await (note ? noMethods(page).waitFor() : page.locator('button').first().waitFor());
    expect(await providers(page)).toEqual(shown);
    expect(await noMethods(page).count()).toBe(note ? 1 : 0);
  });

  it('shows neither buttons nor the note until delayed options arrive', async () => {
    service.override('GET', '/api/auth/config', { delayMs: 1500 });
    const page = await signInScreen();
    await page.getByText('Your private workspace, synced across the web.').waitFor();
    expect([await providers(page), await noMethods(page).count()]).toEqual([[], 0]);
    await page.screenshot({ path: `${ROOT}build/signin-waiting.png` });
    await page.getByRole('button', { name: 'Continue with Google' }).waitFor();
    expect(await providers(page)).toEqual(['Continue with GitHub', 'Continue with Google']);
    await page.screenshot({ path: `${ROOT}build/signin-screen.png` });
  });

  it('asks again for options that failed to load once the window has the focus back', async () => {
    service.override('GET', '/api/auth/config', { status: 503 });
    const configLoads = () => service.requests.filter((r) => r.path === '/api/auth/config').length;
    const before = configLoads();
    const page = await signInScreen();
    // Both the start-up ask and the screen's own, once it has loaded, have failed.
    await expect.poll(configLoads).toBeGreaterThanOrEqual(before + 2);
    service.clearOverrides();
    expect(await providers(page)).toEqual([]);
    // Headless Chromium raises no focus event of its own when a page comes to the front.
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
    await page.getByRole('button', { name: 'Continue with GitHub' }).waitFor();
    expect(await providers(page)).toEqual(['Continue with GitHub', 'Continue with Google']);
  });
});

describe('an open link', () => {
  let owner: Page;
  let ownerToken: string;
  let link: string;
  let room: string;
  let guest: Visitor;

  it('shows the file read-only with the owner’s live edits, and the viewer sends no change', async () => {
    const person = await openPersonPage(browser, service, 'Ada Lovelace', 'ada@example.com');
    pages.push(person);
    owner = person.page;
    ownerToken = person.token;
    await owner.goto(`${service.url}/app`);
    await owner.waitForSelector('[data-road="main"] .cm-content');
    link = await shareActiveFile(owner);
    await owner.locator('.tv-share-layer').click();
    room = String((await asOwner(ownerToken, '/api/shares/redeem', { code: new URL(link).searchParams.get('join') })).room);

    guest = await visitor();
    await guest.page.goto(link);
    await guest.page.waitForSelector('[data-road="viewer"] header');
    expect(await guest.page.locator('header').innerText()).toMatch(/^predict\.ts\s*READ-ONLY\s*Sign in to edit$/);
    await guest.page.waitForFunction(() => document.querySelector('main pre')?.textContent?.includes('export class Predictor'));
    expect(await guest.page.locator('main pre').textContent()).toBe(relay.text(room));

    await typeAtEnd(owner, '\n// live from ada');
    await guest.page.waitForFunction(() => document.querySelector('main pre')?.textContent?.endsWith('// live from ada'));
    await owner.waitForSelector(guestAvatar);
    await guest.page.screenshot({ path: `${ROOT}build/viewer-ready.png` });

    // The viewer asks for the room's state and answers the relay's question with nothing of its own.
    const kinds = guest.syncSent.map((m) => m.kind);
    expect(kinds).toContain(syncProtocol.messageYjsSyncStep1);
    expect(kinds).not.toContain(syncProtocol.messageYjsUpdate);
    for (const { kind, payload } of guest.syncSent) {
      if (kind !== syncProtocol.messageYjsSyncStep2) continue;
      const { structs, ds } = Y.decodeUpdate(payload);
      expect([structs.length, ds.clients.size]).toEqual([0, 0]);
    }
    const tokenRequests = service.requests.filter((r) => r.path === '/api/collab-token' && !(r.headers.cookie ?? '').includes(SESSION_COOKIE));
    expect(tokenRequests).toEqual([]);
  });

  it('"Sign in to edit" takes the guest away from the owner, and the stored code opens the file once signed in', async () => {
    await guest.page.getByRole('button', { name: 'Sign in to edit' }).click();
    await waitForRoad(guest.page, 'signin');
    await owner.waitForSelector(guestAvatar, { state: 'detached' });
    await guest.page.screenshot({ path: `${ROOT}build/viewer-to-signin.png` });

    // The stand-in signs the browser in and sends it back to the app.
    await guest.page.getByRole('button', { name: 'Continue with GitHub' }).click();
    await waitForRoad(guest.page, 'main');
    await guest.page.waitForSelector('.tv-share-button:has-text("Live")');
    await guest.page.waitForFunction(() => document.querySelector('.cm-content')?.textContent?.includes('// live from ada'));
    expect(await guest.page.evaluate(() => sessionStorage.getItem('tovren.join'))).toBeNull();
    await owner.waitForFunction(() => [...document.querySelectorAll('.tv-avatar')].map((a) => a.textContent).join() !== 'GU', null, { timeout: 20_000 });
    expect(await owner.locator('.tv-avatar').count()).toBe(1);
  });

  it('a markdown file shows rendered, and raw HTML from the owner runs nothing', async () => {
    await owner.locator('.tv-share-button').click();
    await owner.getByRole('button', { name: 'Stop sharing' }).click();
    await owner.locator('.tv-row[data-path="docs/README.md"]').click();
    await owner.waitForSelector('[role="tab"][aria-selected="true"]:has-text("README.md")');
    const editLink = await shareActiveFile(owner);
    await owner.getByRole('button', { name: 'View only' }).click();
    await owner.waitForFunction((old) => (document.querySelector('.tv-share-field') as HTMLInputElement | null)?.value !== old, editLink);
    const readLink = await owner.locator('.tv-share-field').first().inputValue();
    await owner.locator('.tv-share-layer').click();

    const reader = await visitor();
    let dialogs = 0;
    reader.page.on('dialog', (dialog) => {
      dialogs += 1;
      void dialog.dismiss();
    });
    await reader.page.goto(readLink);
    await reader.page.waitForSelector('main .md-body h1');
    expect(await reader.page.locator('header').innerText()).toMatch(/^README\.md\s*READ-ONLY\s*Sign in$/);
    expect(await reader.page.locator('main style').textContent()).toContain('.md-body');

    await typeAtEnd(owner, '\n\nA live line <img src=x onerror=alert(document.domain)> ends here');
    await reader.page.waitForFunction(() => document.querySelector('main .md-body')?.textContent?.includes('ends here'));
    const image = reader.page.locator('main .md-body img');
    await image.waitFor({ state: 'attached' });
    // The image's load fails; a kept handler would run then.
    await reader.page.waitForFunction(() => (document.querySelector('main .md-body img') as HTMLImageElement).complete);
    expect(await image.evaluate((img) => img.getAttributeNames())).toEqual(['src']);
    expect(dialogs).toBe(0);
    await reader.page.screenshot({ path: `${ROOT}build/viewer-markdown.png` });
  });

  describe('gated links', () => {
    /** A new link to `path` made outside the interface, in the owner's room for that path. */
    const gatedLink = (viewAccess: 'signin' | 'passcode', path: string) =>
      asOwner(ownerToken, '/api/shares', { path, role: 'read', viewAccess, ...(viewAccess === 'passcode' ? { passcode: PASSCODE } : {}) });

    /** Opens a link; answers the visitor and what the page's lookup answered. */
    async function openGated(code: string): Promise<{ seen: Visitor; lookup: Record<string, unknown> }> {
      const seen = await visitor();
      const answered = seen.page.waitForResponse((r) => r.url().includes('/api/shares/public?'));
      await seen.page.goto(`${service.url}/app?join=${encodeURIComponent(code)}`);
      const lookup = (await (await answered).json()) as Record<string, unknown>;
      return { seen, lookup };
    }

    it('one for signed-in users asks for sign-in and hands out nothing before', async () => {
      const share = await gatedLink('signin', 'src/predict.ts');
      const { seen, lookup } = await openGated(String(share.code));
      expect(lookup).toEqual({ access: 'signin', name: 'predict.ts', role: 'read' });
      await seen.page.getByRole('heading', { name: 'Sign in to view this document' }).waitFor();
      await seen.page.screenshot({ path: `${ROOT}build/viewer-signin-card.png` });
      await seen.page.getByRole('button', { name: 'Sign in to view' }).click();
      await waitForRoad(seen.page, 'signin');
      expect(seen.sockets).toBe(0);
    });

    const field = (page: Page) => page.getByPlaceholder('Passcode');
    const submit = (page: Page) => page.locator('button[type="submit"]');
    const unlocks = () => service.requests.filter((r) => r.method === 'POST' && r.path === '/api/shares/public').length;

    /** Types a passcode, sends it with Enter and waits for the answer to show. */
    async function tryPasscode(page: Page, text: string): Promise<void> {
      const before = unlocks();
      await field(page).fill(text);
      await field(page).press('Enter');
      await expect.poll(unlocks).toBe(before + 1);
      await page.waitForSelector('button[type="submit"]:has-text("View document"), [data-road="viewer"] header, h1:has-text("no longer")');
    }
    const errorText = (page: Page) => page.getByRole('alert').innerText();

    it.each<[string, (page: Page, code: string) => Promise<void>]>([
      ['an empty field sends nothing', async (page) => {
        expect(await submit(page).isDisabled()).toBe(true);
        const before = unlocks();
        await field(page).press('Enter');
        await submit(page).click({ force: true });
        expect(unlocks()).toBe(before);
        await page.screenshot({ path: `${ROOT}build/viewer-passcode.png` });
      }],
      ['a wrong passcode is refused and stays in the field', async (page) => {
        await tryPasscode(page, 'not-it');
        expect(await errorText(page)).toBe('Incorrect passcode.');
        expect(await field(page).inputValue()).toBe('not-it');
        expect(await field(page).evaluate((el) => getComputedStyle(el).borderColor)).toBe(
          await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--del').trim()).then(hexToRgb),
        );
        expect(await heading(page)).toBe('Enter passcode');
        await page.screenshot({ path: `${ROOT}build/viewer-passcode-wrong.png` });
      }],
      ['too many tries are told apart', async (page) => {
        for (let i = 0; i < 5; i += 1) {
          await tryPasscode(page, `guess-${i}`);
          expect(await errorText(page)).toBe('Incorrect passcode.');
        }
        await tryPasscode(page, PASSCODE);
        expect(await errorText(page)).toBe('Too many tries — wait a minute.');
      }],
      ['a link revoked meanwhile is gone', async (page, code) => {
        await asOwner(ownerToken, '/api/shares/revoke', { code });
        await tryPasscode(page, PASSCODE);
        expect(await heading(page)).toBe('This link is no longer available');
        await page.screenshot({ path: `${ROOT}build/viewer-gone.png` });
      }],
      ['the right passcode shows the document', async (page) => {
        await tryPasscode(page, PASSCODE);
        await page.waitForFunction(() => document.querySelector('main .md-body')?.textContent?.includes('ends here'));
        expect(await page.locator('header').innerText()).toMatch(/^README\.md\s*READ-ONLY\s*Sign in$/);
      }],
    ])('a passcode link: %s', async (_label, act) => {
      const share = await gatedLink('passcode', 'docs/README.md');
      const { seen, lookup } = await openGated(String(share.code));
      expect(lookup).toEqual({ access: 'passcode', name: 'README.md', role: 'read' });
      await seen.page.getByRole('heading', { name: 'Enter passcode' }).waitFor();
      expect(await seen.page.evaluate(() => document.activeElement?.getAttribute('placeholder'))).toBe('Passcode');
      await act(seen.page, String(share.code));
    });
  });
});

/** "#rrggbb" as getComputedStyle spells it. */
function hexToRgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}
