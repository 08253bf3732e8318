// Two people on one file in Chromium: a test build of the web app that talks to the stand-in
// service and to our relay on loopback. The steps run in order, as the two users would take them.
import { once } from 'node:events';
import { createServer } from 'node:http';
import * as decoding from 'lib0/decoding';
import * as encoding from 'lib0/encoding';
import type { Browser, Page } from 'playwright-core';
import { WebSocket as NodeWebSocket } from 'ws';
import * as syncProtocol from 'y-protocols/sync';
import * as Y from 'yjs';
import { signRelayToken } from '../../servers/relayToken.mjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { HostedService } from '../../servers/hostedService.mjs';
import { startRelay, type Relay } from '../../servers/relay.mjs';
import { openPersonPage, ROOT, type WatchedPage } from './browser';
import { startLiveServices, stopLiveServices, type LiveServices } from './liveServices';

let live: LiveServices;
let service: HostedService;
let relay: Relay;
let browser: Browser;
let secret: string;
const pages: WatchedPage[] = [];

async function person(name: string, email: string): Promise<Page> {
  const watched = await openPersonPage(browser, service, name, email);
  pages.push(watched);
  return watched.page;
}

beforeAll(async () => {
  live = await startLiveServices();
  ({ service, relay, browser, secret } = live);
});

afterAll(async () => {
  // The relay may have been started again meanwhile.
  if (live) live.relay = relay;
  const errors = await stopLiveServices(live, pages);
  // A relay that is away for a while shows up as failed socket connections; nothing else may.
  expect(errors.filter((e) => !e.includes('WebSocket connection'))).toEqual([]);
});

/** The document as the editor shows it, without the carets, names and hints drawn into it. */
const editorText = (page: Page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.cm-content .cm-line')]
      .map((line) => {
        const copy = line.cloneNode(true) as HTMLElement;
        copy.querySelectorAll('.cm-ySelectionCaret, [class*="cm-tovren-"]').forEach((drawn) => drawn.remove());
        return copy.textContent ?? '';
      })
      .join('\n'),
  );
const shareButton = (page: Page) => page.locator('.tv-share-button');

async function typeAtEnd(page: Page, text: string): Promise<void> {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

async function waitForText(page: Page, pattern: string): Promise<void> {
  await page.waitForFunction((p) => document.querySelector('.cm-content')?.textContent?.includes(p) ?? false, pattern, { timeout: 20_000 });
}

/** The room of a link, as the service answers its redemption. */
function redeemedRoom(page: Page, url: string): Promise<string> {
  const code = new URL(url).searchParams.get('join');
  return page.evaluate(async (c) => {
    const response = await fetch('/api/shares/redeem', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ code: c }) });
    return ((await response.json()) as { room: string }).room;
  }, code);
}

interface RawPeer {
  socket: NodeWebSocket;
  /** A relative position into the room's text as this socket learned it. */
  at(index: number): unknown;
  /** Sends the presence states of made-up client ids, each for the first time. */
  presence(states: [number, unknown][]): void;
}

/** A socket in a room outside any page, speaking the relay's frames by hand, after its first sync. */
async function rawPeer(room: string, role: 'write' | 'read'): Promise<RawPeer> {
  const socket = new NodeWebSocket(`${relay.url}/room/${encodeURIComponent(room)}?token=${signRelayToken(secret, room, role)}`);
  socket.binaryType = 'arraybuffer';
  await once(socket, 'open');
  const doc = new Y.Doc();
  const synced = new Promise<void>((resolve) =>
    socket.on('message', (data: ArrayBuffer) => {
      const decoder = decoding.createDecoder(new Uint8Array(data));
      if (decoding.readVarUint(decoder) !== 0) return;
      if (syncProtocol.readSyncMessage(decoder, encoding.createEncoder(), doc, null) === syncProtocol.messageYjsSyncStep2) resolve();
    }),
  );
  const step1 = encoding.createEncoder();
  encoding.writeVarUint(step1, 0);
  syncProtocol.writeSyncStep1(step1, doc);
  socket.send(encoding.toUint8Array(step1));
  await synced;
  return {
    socket,
    at: (index) => Y.relativePositionToJSON(Y.createRelativePositionFromTypeIndex(doc.getText('content'), index)),
    presence(states) {
      const update = encoding.createEncoder();
      encoding.writeVarUint(update, states.length);
      for (const [clientId, state] of states) {
        encoding.writeVarUint(update, clientId);
        encoding.writeVarUint(update, 1);
        encoding.writeVarString(update, JSON.stringify(state));
      }
      const frame = encoding.createEncoder();
      encoding.writeVarUint(frame, 1);
      encoding.writeVarUint8Array(frame, encoding.toUint8Array(update));
      socket.send(encoding.toUint8Array(frame));
    },
  };
}

/** What the share control's button says once it reads `label`. */
const shareLabel = (page: Page, label: string) => page.waitForSelector(`.tv-share-button:has-text("${label}")`, { timeout: 40_000 });

async function stopSharing(page: Page): Promise<void> {
  await shareButton(page).click();
  await page.getByRole('button', { name: 'Stop sharing' }).click();
  await shareLabel(page, 'Share');
}

/** Shares the active file; answers the link once the popover shows it, and closes the popover. */
async function shareActive(page: Page): Promise<string> {
  await shareButton(page).click();
  await page.waitForSelector('.tv-share-popover');
  const url = await page.locator('.tv-share-field').first().inputValue();
  await page.locator('.tv-share-layer').click();
  return url;
}

let owner: Page;
let guest: Page;
let link: string;
let room: string;

describe('collaboration', () => {
  it('the owner shares the sample file and gets a link', async () => {
    owner = await person('Ada Lovelace', 'ada@example.com');
    await owner.goto(`${service.url}/app`);
    await owner.waitForSelector('[data-road="main"] .cm-content');
    await shareButton(owner).click();
    await owner.waitForSelector('.tv-share-popover');
    link = await owner.locator('.tv-share-field').first().inputValue();
    expect(link).toMatch(/\/app\?join=/);
    expect(await owner.locator('.tv-share-heading').innerText()).toBe('Share “predict.ts”');
    await owner.screenshot({ path: `${ROOT}build/collab-owner-popover.png` });
    room = await redeemedRoom(owner, link);
  });

  it('the guest opens the link, and both see each other’s text and caret name', async () => {
    guest = await person('Bob Byte', 'bob@example.com');
    await guest.goto(link);
    await guest.waitForSelector('.tv-share-button:has-text("Live")');
    await waitForText(guest, 'export class Predictor');
    await owner.locator('.tv-share-layer').click();
    await typeAtEnd(owner, '\n// from ada');
    await typeAtEnd(guest, '\n// from bob');
    await waitForText(owner, '// from bob');
    await waitForText(guest, '// from ada');
    expect(await editorText(owner)).toBe(await editorText(guest));
    await owner.waitForSelector('.cm-ySelectionInfo:has-text("Bob Byte")');
    await guest.waitForSelector('.cm-ySelectionInfo:has-text("Ada Lovelace")');
    await owner.waitForSelector('.tv-avatar:has-text("BB")');
    await owner.locator('.tv-titlebar').screenshot({ path: `${ROOT}build/collab-owner-titlebar.png` });
    await guest.screenshot({ path: `${ROOT}build/collab-guest.png` });
  });

  it('presence that carries styles reaches neither the carets nor the avatars as styles', async () => {
    let hits = 0;
    const trap = createServer((_req, res) => {
      hits += 1;
      res.end();
    });
    await new Promise<void>((resolve) => trap.listen(0, '127.0.0.1', resolve));
    const hostile = `red;background:url(//127.0.0.1:${(trap.address() as { port: number }).port}/x)`;
    const eve = await rawPeer(room, 'write');
    eve.presence([[4242, { user: { name: 'Eve Hostile', color: hostile, colorLight: hostile }, cursor: { anchor: eve.at(0), head: eve.at(6) } }]]);
    try {
      await owner.waitForSelector('.cm-ySelectionInfo:has-text("Eve Hostile")');
      await owner.waitForSelector('.tv-avatar:has-text("EH")');
      await owner.locator('.tv-titlebar').screenshot({ path: `${ROOT}build/collab-hostile-titlebar.png` });
      const styles = await owner.evaluate(() => [...document.querySelectorAll('.cm-editor [style]')].map((el) => el.getAttribute('style') ?? ''));
      expect(styles.filter((style) => style.includes('url('))).toEqual([]);
      // The editor writes style attributes through the style object, which spells colours as rgb().
      expect(styles.some((style) => /#3ddc97|rgb\(61, 220, 151\)/.test(style))).toBe(true);
      expect(await owner.locator('.tv-avatar:has-text("EH")').evaluate((el) => getComputedStyle(el).backgroundColor)).toBe('rgb(61, 220, 151)');
    } finally {
      eve.socket.close();
      await new Promise<void>((resolve) => trap.close(() => resolve()));
    }
    expect(hits).toBe(0);
  });

  it('carets that do not decode, from a socket with a read token, stop nobody else’s carets', async () => {
    const mallory = await rawPeer(room, 'read');
    try {
      mallory.presence([
        [5001, { user: { name: 'Mal One' }, cursor: { anchor: 'garbage', head: 42 } }],
        [5002, { user: { name: 'Mal Two' }, cursor: { anchor: { item: { client: 'x', clock: -1 } }, head: mallory.at(0) } }],
        [5003, { user: { name: 'Mal Three' }, cursor: { anchor: {}, head: {} } }],
        [5004, { user: { name: 'Mal Four' }, cursor: 'everywhere' }],
      ]);
      // Frames of one socket arrive in order: once this caret shows, the others have been handled.
      mallory.presence([[5005, { user: { name: 'Rae Reader' }, cursor: { anchor: mallory.at(0), head: mallory.at(3) } }]]);
      for (const page of [owner, guest]) await page.waitForSelector('.cm-ySelectionInfo:has-text("Rae Reader")');
      await owner.waitForSelector('.cm-ySelectionInfo:has-text("Bob Byte")');
      await guest.waitForSelector('.cm-ySelectionInfo:has-text("Ada Lovelace")');
      await typeAtEnd(guest, ' ');
      await owner.waitForSelector('.cm-ySelectionInfo:has-text("Bob Byte")');
    } finally {
      mallory.socket.close();
    }
  });

  it('undo from the browser’s own menus takes back the owner’s lines only, on both pages', async () => {
    await typeAtEnd(guest, '\n// bob stays');
    await waitForText(owner, '// bob stays');
    await typeAtEnd(owner, '\n// ada takes back');
    await waitForText(guest, '// ada takes back');
    await owner.evaluate(() => {
      const content = document.querySelector('.cm-content')!;
      for (let i = 0; i < 3; i += 1) {
        content.dispatchEvent(new InputEvent('beforeinput', { inputType: 'historyUndo', bubbles: true, cancelable: true }));
      }
    });
    for (const page of [owner, guest]) {
      await page.waitForFunction(() => !document.querySelector('.cm-content')?.textContent?.includes('ada takes back'), null, { timeout: 20_000 });
    }
    await expect.poll(() => editorText(guest), { timeout: 20_000 }).toBe(await editorText(owner));
    for (const page of [owner, guest]) expect(await editorText(page)).toMatch(/\/\/ from bob.*\n\/\/ bob stays/);
  });

  it('two windows of one owner sharing a file at once leave one copy of it in the room', async () => {
    const one = await openPersonPage(browser, service, 'Dee Double', 'dee@example.com');
    const other = await openPersonPage(browser, service, 'Dee Double', 'dee@example.com', one.token);
    pages.push(one, other);
    const windows = [one.page, other.page];
    const first = one.page;
    for (const page of windows) {
      await page.goto(`${service.url}/app`);
      await page.waitForSelector('[data-road="main"] .cm-content');
    }
    const own = await editorText(first);
    const release = relay.hold();
    let shared = '';
    try {
      const links = await Promise.all(windows.map(shareActive));
      shared = await redeemedRoom(first, links[0]);
      expect(await redeemedRoom(first, links[1])).toBe(shared);
      await expect.poll(() => relay.sockets(shared), { timeout: 20_000 }).toBe(2);
    } finally {
      release();
    }
    for (const page of windows) await shareLabel(page, 'Live');
    await expect.poll(() => relay.text(shared), { timeout: 20_000 }).toBe(own);
    for (const page of windows) expect(await editorText(page)).toBe(own);
  });

  it('fifty tab switches leave one socket from the owner and no duplicate collaborators', async () => {
    await owner.keyboard.press('Control+n');
    await owner.waitForSelector('[role="tab"]:has-text("untitled-1")');
    for (let i = 0; i < 50; i += 1) {
      await owner.locator('[role="tab"]').filter({ hasText: i % 2 === 0 ? 'predict.ts' : 'untitled-1' }).click();
    }
    await owner.locator('[role="tab"]').filter({ hasText: 'predict.ts' }).click();
    await waitForText(owner, '// from bob');
    await expect.poll(() => relay.sockets(room), { timeout: 20_000 }).toBe(2);
    await guest.waitForFunction(() => document.querySelectorAll('.tv-avatar').length === 1, null, { timeout: 20_000 });
    expect(await guest.locator('.tv-avatar').innerText()).toBe('AL');
  });

  it('a guest of a view-only link can change nothing', async () => {
    await shareButton(owner).click();
    await owner.getByRole('button', { name: 'View only' }).click();
    await owner.waitForFunction((old) => (document.querySelector('.tv-share-field') as HTMLInputElement | null)?.value !== old, link);
    const readLink = await owner.locator('.tv-share-field').first().inputValue();
    await owner.locator('.tv-share-layer').click();
    const reader = await person('Cy Reader', 'cy@example.com');
    await reader.goto(readLink);
    await waitForText(reader, '// from bob');
    const before = await editorText(owner);
    await reader.locator('.cm-content').click({ force: true });
    await reader.keyboard.press('Control+End');
    await reader.keyboard.type('reader was here');
    await reader.keyboard.press('Backspace');
    await typeAtEnd(owner, ' still the owner');
    await waitForText(reader, ' still the owner');
    expect(await editorText(reader)).toBe(await editorText(owner));
    expect(await editorText(owner)).toBe(`${before} still the owner`);
    expect(relay.text(room)).not.toContain('reader was here');
    await reader.locator('.tv-share-button').click();
    expect(await reader.locator('.tv-share-popover').innerText()).toContain("You're collaborating · View only");
  });

  it('after Stop sharing the owner is alone: the old code fails and later edits stay home', async () => {
    await stopSharing(owner);
    const status = await guest.evaluate(async (code) => {
      const response = await fetch('/api/shares/redeem', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ code }) });
      return response.status;
    }, new URL(link).searchParams.get('join'));
    expect(status).toBe(410);
    await typeAtEnd(owner, '\n// alone now');
    await waitForText(owner, '// alone now');
    expect(relay.text(room)).not.toContain('alone now');
    expect(await editorText(guest)).not.toContain('alone now');
  });

  it('sharing again starts the room from what the owner typed alone, and keeps the room’s older text in the history', async () => {
    const older = relay.text(room);
    expect(older).not.toContain('alone now');
    expect(await redeemedRoom(owner, await shareActive(owner))).toBe(room);
    await shareLabel(owner, 'Live');
    await expect.poll(() => relay.text(room), { timeout: 20_000 }).toBe(await editorText(owner));
    expect(relay.text(room)).toContain('// alone now');
    await waitForText(guest, '// alone now');
    await owner.getByRole('button', { name: 'Version history' }).click();
    await owner.locator('.tv-history-restore').first().click();
    await expect.poll(() => editorText(owner), { timeout: 20_000 }).toBe(older);
    await expect.poll(() => relay.text(room), { timeout: 20_000 }).toBe(older);
    await stopSharing(owner);
  });

  /** Holds back the room's first synchronisation; answers what lets it through again. */
  const holds: [string, () => Promise<() => Promise<void>>][] = [
    [
      'the relay is away',
      async () => {
        await relay.close();
        return async () => {
          relay = await startRelay({ port: live.relayPort, secret });
        };
      },
    ],
    [
      'the collab-token answer is held',
      async () => {
        let answer!: () => void;
        const held = new Promise<void>((resolve) => (answer = resolve));
        service.setAnswerHook(async (request) => {
          if (request.path === '/api/collab-token') await held;
          return undefined;
        });
        return async () => {
          answer();
          service.setAnswerHook(undefined);
        };
      },
    ],
  ];

  it.each(holds)('while %s the editor takes no typing and shows "Connecting…"; the room starts from the owner’s text', async (_name, hold) => {
    const tabs = await owner.locator('[role="tab"]').count();
    await owner.keyboard.press('Control+n');
    await expect.poll(() => owner.locator('[role="tab"]').count()).toBe(tabs + 1);
    await typeAtEnd(owner, 'typed before sharing');
    const letThrough = await hold();
    const link = await shareActive(owner);
    await shareLabel(owner, 'Connecting…');
    await owner.screenshot({ path: `${ROOT}build/collab-connecting.png` });
    await typeAtEnd(owner, ' and while connecting');
    expect(await editorText(owner)).toBe('typed before sharing');
    await letThrough();
    await shareLabel(owner, 'Live');
    const shared = await redeemedRoom(owner, link);
    await expect.poll(() => relay.text(shared), { timeout: 40_000 }).toBe('typed before sharing');
    await typeAtEnd(owner, ' and after');
    await expect.poll(() => relay.text(shared), { timeout: 20_000 }).toBe('typed before sharing and after');
    expect(await editorText(owner)).toBe('typed before sharing and after');
    await stopSharing(owner);
  });
});
