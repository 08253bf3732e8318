// The window keeps its own origin: links the user clicks go to the default browser, every other
// way off the page goes nowhere, and only our own start script can use the bridge.
import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { reloadPage, useHost, type Session } from './webdriver';
import { installStandInBrowser } from './standInBrowser';

const OWN_PAGE = 'app://localhost/index.html';

let loopback: Server;
let loopbackUrl: string;
const reached: string[] = [];

beforeAll(async () => {
  loopback = createServer((req, res) => {
    reached.push(`${req.method} ${req.url}`);
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!doctype html><title>foreign</title><p>foreign page</p>');
  });
  await new Promise<void>((resolve) => loopback.listen(0, '127.0.0.1', resolve));
  loopbackUrl = `http://127.0.0.1:${(loopback.address() as { port: number }).port}`;
});

afterAll(() => loopback?.close());

async function until(condition: () => boolean, what: string): Promise<void> {
  for (const deadline = Date.now() + 15_000; !condition(); await new Promise((r) => setTimeout(r, 100))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}

/** Puts a plain link (no target, no modifier needed) on top of the page. */
async function addLink(session: Session, id: string, href: string): Promise<void> {
  await session.execute(
    `const link = document.createElement('a');
     link.id = arguments[0];
     link.href = arguments[1];
     link.textContent = 'go';
     link.style.cssText = 'position:fixed;left:300px;top:300px;z-index:99999;font-size:30px;background:#fff';
     document.body.appendChild(link);`,
    [id, href],
  );
}


describe('a window that keeps its origin', () => {
  const host = useHost();
  let openedUrls: () => string[];
  // A stand-in browser, the default handler of web, mail and telephone links for this HOME.
  beforeAll(() => {
    openedUrls = installStandInBrowser(host().home, ['http', 'https', 'mailto', 'tel']);
  });

  it.each([
    ['http', () => `${loopbackUrl}/clicked?kind=http`],
    ['https', () => 'https://example.test/clicked'],
    ['mailto', () => 'mailto:someone@example.test'],
    ['tel', () => 'tel:+15550100'],
  ])('sends a clicked %s link to the default browser and stays on its own page', async (scheme, urlOf) => {
    const { session } = host();
    const url = urlOf();
    await addLink(session, `link-${scheme}`, url);
    await session.click(await session.find(`#link-${scheme}`));
    await until(() => openedUrls().includes(url), `the stand-in browser to get ${url}`);
    expect(await session.currentUrl()).toBe(OWN_PAGE);
    expect(await session.execute('return typeof window.__TOVREN_INTERNALS__')).toBe('object');
    expect(reached).toEqual([]);
  });

  it('refuses a script that sends the window to another page, without a word', async () => {
    const { session } = host();
    await session.execute('location.href = arguments[0]', [`${loopbackUrl}/assigned`]);
    // The reload follows any navigation asked for before it: a foreign page let in would be the
    // page reloaded, and it would never get the bridge.
    await reloadPage(session);
    expect(await session.currentUrl()).toBe(OWN_PAGE);
    expect(reached).toEqual([]);
  });

  it('refuses a form post to another page', async () => {
    const { session } = host();
    await session.execute(
      `const form = document.createElement('form');
       form.method = 'post';
       form.action = arguments[0];
       form.innerHTML = '<input name="secret" value="buffer"><button id="post-it" style="position:fixed;left:300px;top:300px;z-index:99999;font-size:30px">post</button>';
       document.body.appendChild(form);`,
      [`${loopbackUrl}/posted`],
    );
    await session.click(await session.find('#post-it'));
    await reloadPage(session);
    expect(await session.currentUrl()).toBe(OWN_PAGE);
    expect(reached).toEqual([]);
    expect(openedUrls().some((url) => url.includes('/posted'))).toBe(false);
  });

  it('refuses a bridge message that does not carry the run key', async () => {
    const { session } = host();
    const answers = await session.executeAsync<string[]>(`
      const done = arguments[arguments.length - 1];
      const post = (message) => window.webkit.messageHandlers.tovren.postMessage(message)
        .then((value) => 'resolved: ' + JSON.stringify(value), (e) => typeof e === 'string' ? e : e.message);
      Promise.all([
        post({ cmd: 'plugin:app|name', args: {} }),
        post({ cmd: 'plugin:app|name', args: {}, key: 'guessed' }),
        window.__TOVREN_INTERNALS__.invoke('plugin:app|name').then((v) => 'ours: ' + v, String),
      ]).then(done, (e) => done([String(e)]));
    `);
    expect(answers).toEqual([
      "bridge message refused: it does not come from this window's own page",
      "bridge message refused: it does not come from this window's own page",
      'ours: Tovren',
    ]);
  });
});
