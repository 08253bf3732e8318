// Sharing in the real window: the test host's interface reaches the loopback relay (its page
// policy admits it) and seeds the room with the shared file's text.
import { randomBytes } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHostedService } from '../../servers/hostedService.mjs';
import { startRelay } from '../../servers/relay.mjs';
import { reloadPage, useHost } from './webdriver';

const servicePort = Number(process.env.TOVREN_TEST_SERVICE_PORT ?? 27917);
const relayPort = Number(process.env.TOVREN_TEST_RELAY_PORT ?? servicePort + 1);

describe('sharing in the desktop window', () => {
  const secret = randomBytes(16).toString('hex');
  let service: Awaited<ReturnType<typeof startHostedService>>;
  let relay: Awaited<ReturnType<typeof startRelay>>;
  beforeAll(async () => {
    service = await startHostedService({ port: servicePort, relaySecret: secret });
    relay = await startRelay({ port: relayPort, secret });
  });
  afterAll(async () => {
    await service?.close();
    await relay?.close();
  });
  const host = useHost();

  it('Share makes a link and the window fills the new room with the file', async () => {
    const token = service.createSession({ name: 'Ada', email: 'ada@example.test', avatar_url: null });
    const { session } = host();
    await reloadPage(session, 'localStorage.setItem("tovren.native.token", arguments[0])', [token]);
    await session.waitFor('return !!document.querySelector(".tv-share-button")', 'the share button');
    await session.click(await session.find('.tv-share-button'));
    const link = await session.waitFor<string>(
      'const f = document.querySelector(".tv-share-field"); return f && f.value',
      'the share link',
    );
    expect(link.startsWith(`http://127.0.0.1:${servicePort}/app?join=`)).toBe(true);
    const code = new URL(link).searchParams.get('join');
    const redeemed = await fetch(`${service.url}/api/shares/redeem`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
      body: JSON.stringify({ code }),
    });
    const { room } = (await redeemed.json()) as { room: string };
    const shown = await session.execute<string>('return [...document.querySelectorAll(".cm-line")].map((l) => l.textContent).join("\\n")');
    const deadline = Date.now() + 20_000;
    while (relay.text(room) !== shown && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    expect(relay.text(room)).toBe(shown);
  });
});
