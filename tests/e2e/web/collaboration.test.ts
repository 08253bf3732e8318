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
    const socket = new NodeWebSocket(`${relay.url}/room/${encodeURIComponent(room)}?token=${signRelayToken(secret, room, 'write')}`);
    socket.binaryType = 'arraybuffer';
    await once(socket, 'open');
    // Learn the room's text so the forged caret points into it.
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
    const at = (index: number) => Y.relativePositionToJSON(Y.createRelativePositionFromTypeIndex(doc.getText('content'), index));
    const update = encoding.createEncoder();
    encoding.writeVarUint(update, 1);
    encoding.writeVarUint(update, 4242);
    encoding.writeVarUint(update, 1);
    encoding.writeVarString(update, JSON.stringify({ user: { name: 'Eve Hostile', color: hostile, colorLight: hostile }, cursor: { anchor: at(0), head: at(6) } }));
    const frame = encoding.createEncoder();
    encoding.writeVarUint(frame, 1);
    encoding.writeVarUint8Array(frame, encoding.toUint8Array(update));
    socket.send(encoding.toUint8Array(frame));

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
      socket.close();
      await new Promise<void>((resolve) => trap.close(() => resolve()));
    }
    expect(hits).toBe(0);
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
    await shareButton(owner).click();
    await owner.getByRole('button', { name: 'Stop sharing' }).click();
    await owner.waitForSelector('.tv-share-button:has-text("Share")');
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

  it('sharing again brings the room back, and the history panel brings back what was typed alone', async () => {
    await shareButton(owner).click();
    await owner.waitForSelector('.tv-share-popover');
    expect(await redeemedRoom(owner, await owner.locator('.tv-share-field').first().inputValue())).toBe(room);
    await owner.locator('.tv-share-layer').click();
    await owner.waitForFunction(() => !document.querySelector('.cm-content')?.textContent?.includes('alone now'), null, { timeout: 20_000 });
    await owner.getByRole('button', { name: 'Version history' }).click();
    await owner.locator('.tv-history-restore').first().click();
    await waitForText(owner, '// alone now');
    await expect.poll(() => relay.text(room), { timeout: 20_000 }).toContain('alone now');
    await shareButton(owner).click();
    await owner.getByRole('button', { name: 'Stop sharing' }).click();
    await owner.waitForSelector('.tv-share-button:has-text("Share")');
  });

  it("the owner's typing while the relay is away reaches the room once it is back", async () => {
    await relay.close();
    await owner.keyboard.press('Control+n');
    await owner.waitForSelector('[role="tab"]:has-text("untitled-2")');
    await shareButton(owner).click();
    await owner.waitForSelector('.tv-share-popover');
    const offlineLink = await owner.locator('.tv-share-field').first().inputValue();
    await owner.locator('.tv-share-layer').click();
    await typeAtEnd(owner, 'typed while the relay was away');
    relay = await startRelay({ port: live.relayPort, secret });
    const offlineRoom = await redeemedRoom(owner, offlineLink);
    await expect.poll(() => relay.text(offlineRoom), { timeout: 40_000 }).toBe('typed while the relay was away');
    expect(await editorText(owner)).toBe('typed while the relay was away');
  });
});
