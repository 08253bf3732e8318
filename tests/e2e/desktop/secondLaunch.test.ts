// Link-scheme registration and the second launch, on the real host: the desktop entry and its
// default in mimeapps.list, a sign-in finished by a link that a later launch hands over, a later
// launch without a link, a restart after the instance was killed, and two starts at once.
import { spawn, execFileSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { challengeOf } from '../../servers/authRoutes.mjs';
import { SIGN_IN_USER, startHostedService } from '../../servers/hostedService.mjs';
import { hostBinary, hostEnvironment, hostPid, startHost, useHost, waitForPage, type Driver } from './webdriver';

const servicePort = Number(process.env.TOVREN_TEST_SERVICE_PORT ?? 27917);
const ENTRY = '.local/share/applications/com.veldmark.tovren.desktop';
const SOCKET = 'com.veldmark.tovren.sock';
const EXIT_BOUND_MS = 20_000;

type Service = Awaited<ReturnType<typeof startHostedService>>;

/** Resolves with the exit status, or fails once the bound has passed. */
function exitOf(child: ChildProcess, what: string, boundMs = EXIT_BOUND_MS): Promise<number | null> {
  return new Promise((resolve, reject) => {
    if (child.exitCode !== null) return resolve(child.exitCode);
    const timer = setTimeout(() => reject(new Error(`${what} did not end within ${boundMs} ms`)), boundMs);
    child.once('exit', (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

async function waitUntil(check: () => boolean, what: string, boundMs = 20_000): Promise<void> {
  const until = Date.now() + boundMs;
  while (!check()) {
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Whether the process still runs; one that has ended and waits to be reaped does not. */
function running(pid: number): boolean {
  try {
    // The state follows the command name, which is in parentheses and may hold any character.
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^[ZX]/.test(stat.slice(stat.lastIndexOf(')') + 2));
  } catch {
    return false;
  }
}

/**
 * Connections to the socket at `path` that wait to be accepted: /proc/net/unix lists each under the
 * socket's path, in state 02 (connecting) until it is accepted.
 */
function pendingConnections(path: string): number {
  return readFileSync('/proc/net/unix', 'utf8')
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields[7] === path && fields[5] === '02').length;
}

/** A plain launch of the host, as the desktop starts it, with the folders of `home`. */
function launch(home: string, args: string[], program = hostBinary()): ChildProcess {
  return spawn(program, args, { env: hostEnvironment(home), stdio: 'ignore', detached: true });
}

/** Ends a launch that is still running, with everything it started. */
function endLaunch(child: ChildProcess): void {
  if (child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid!, 'SIGKILL');
  } catch {
    // already gone
  }
}

/** The Exec value of a desktop entry split into its arguments by the Desktop Entry rules. */
function execArguments(entry: string): string[] {
  const line = entry.split('\n').find((l) => l.startsWith('Exec='));
  if (!line) throw new Error('the entry has no Exec line');
  // String escapes of the key file first, then the quoting of the Exec value.
  const value = line.slice('Exec='.length).replace(/\\([sntr\\])/g, (_m, c: string) =>
    ({ s: ' ', n: '\n', t: '\t', r: '\r', '\\': '\\' })[c]!,
  );
  const args: string[] = [];
  for (const token of value.match(/"(?:[^"\\]|\\.)*"|[^ ]+/g) ?? []) {
    args.push(token.startsWith('"') ? token.slice(1, -1).replace(/\\([\\"`$])/g, '$1') : token);
  }
  return args;
}

/** Runs the entry's Exec line with a link in place of %u. */
function runEntry(home: string, link: string): ChildProcess {
  const [program, ...args] = execArguments(readFileSync(join(home, ENTRY), 'utf8')).map((arg) =>
    arg === '%u' ? link : arg.replace(/%%/g, '%'),
  );
  return launch(home, args, program);
}

/** A code the service issued for the challenge of a verifier the page now holds as pending. */
async function pendingSignIn(driver: Driver, service: Service, verifier: string): Promise<string> {
  await driver.session.execute('localStorage.setItem("tovren.native.pkce_verifier", arguments[0])', [verifier]);
  const response = await fetch(
    `${service.url}/api/auth/github?native=1&challenge=${encodeURIComponent(challengeOf(verifier))}`,
    { redirect: 'manual' },
  );
  return response.headers.get('location')!;
}

/** The links the host was started with or last handed, as the page reads them. */
const currentLink = (driver: Driver) =>
  driver.session.executeAsync<unknown>(`
    const done = arguments[arguments.length - 1];
    window.__TOVREN_INTERNALS__.invoke('plugin:deep-link|get_current').then(done, (e) => done(String(e)));
  `);

const pageState = (driver: Driver) =>
  driver.session.execute<[string | null, string | null, unknown]>(
    'return [localStorage.getItem("tovren.native.token"), localStorage.getItem("tovren.native.pkce_verifier"), window.__untouched]',
  );

describe('a running instance', () => {
  let service: Service;
  beforeAll(async () => {
    service = await startHostedService({ port: servicePort });
  });
  afterAll(() => service?.close());
  const host = useHost();

  it('registers its desktop entry as the default handler of tovren links', async () => {
    const { home } = host();
    await waitUntil(() => existsSync(join(home, '.config/mimeapps.list')), 'mimeapps.list');
    const entry = readFileSync(join(home, ENTRY), 'utf8');
    expect(entry).toContain('MimeType=x-scheme-handler/tovren;\n');
    expect(execArguments(entry)).toEqual([realpathSync(hostBinary()), '%u']);
    expect(readFileSync(join(home, '.config/mimeapps.list'), 'utf8')).toContain(
      'x-scheme-handler/tovren=com.veldmark.tovren.desktop',
    );
    const gio = execFileSync('gio', ['mime', 'x-scheme-handler/tovren'], { env: hostEnvironment(home) }).toString();
    expect(gio).toMatch(/Default application for .x-scheme-handler\/tovren.: com\.veldmark\.tovren\.desktop/);
  });

  it('signs in with the code of a link that a later launch of the entry hands over', async () => {
    const driver = host();
    await driver.session.execute('window.__untouched = true');
    const link = await pendingSignIn(driver, service, 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk');
    expect(link).toMatch(/^tovren:\/\/auth\?code=/);
    service.requests.length = 0;

    expect(await exitOf(runEntry(driver.home, link), 'the later launch')).toBe(0);
    const me = () => service.requests.find((r) => r.method === 'GET' && r.path === '/api/me');
    await waitUntil(() => me() !== undefined, 'the user load after the exchange');
    const calls = service.requests.filter((r) => r.method !== 'OPTIONS').map((r) => `${r.method} ${r.path}`);
    expect(calls.indexOf('POST /api/auth/exchange')).toBeGreaterThanOrEqual(0);
    expect(calls.indexOf('POST /api/auth/exchange')).toBeLessThan(calls.indexOf('GET /api/me'));
    const bearer = me()!.headers.authorization.replace(/^Bearer /, '');
    expect(service.userOf(bearer)).toEqual(SIGN_IN_USER);
    expect(await pageState(driver)).toEqual([bearer, null, true]);
  });

  it('takes a link that the desktop opens with the registered handler', async () => {
    const driver = host();
    const link = await pendingSignIn(driver, service, 'M25iVXpKU3puUjFaYWg3T1NDTDQtcW1ROUY5YXlwalNoc0hh');
    service.requests.length = 0;
    expect(await exitOf(spawn('gio', ['open', link], { env: hostEnvironment(driver.home), stdio: 'ignore' }), 'gio open')).toBe(0);
    await waitUntil(
      () => service.requests.some((r) => r.method === 'GET' && r.path === '/api/me'),
      'the sign-in through the opened link',
    );
    const [, verifier, untouched] = await pageState(driver);
    expect([verifier, untouched]).toEqual([null, true]);
  });

  it('takes a link from a later launch that has no display', async () => {
    const driver = host();
    await driver.session.executeAsync(`
      const done = arguments[arguments.length - 1];
      const t = window.__TOVREN_INTERNALS__;
      window.__handed = [];
      const id = t.registerCallback((urls) => window.__handed.push(...urls));
      t.invoke('plugin:event|listen', { event: 'deep-link://new-url', handler: id }).then(() => done(), done);
    `);
    const link = 'tovren://probe?from=no-display';
    const env = { ...hostEnvironment(driver.home), DISPLAY: '', WAYLAND_DISPLAY: '' };
    const later = spawn(hostBinary(), [link], { env, stdio: 'ignore', detached: true });
    expect(await exitOf(later, 'the later launch without a display')).toBe(0);
    await driver.session.waitFor('return window.__handed.length > 0', 'the handed-over link');
    expect(await driver.session.execute('return window.__handed')).toEqual([link]);
  });

  it('is only presented by a later launch without arguments', async () => {
    const driver = host();
    const before = await pageState(driver);
    service.requests.length = 0;
    expect(await exitOf(launch(driver.home, []), 'the later launch')).toBe(0);
    expect(await pageState(driver)).toEqual(before);
    expect(service.requests).toEqual([]);
  });
});

describe('a page that does not listen for links yet', () => {
  const host = useHost();

  it('gets each link handed over meanwhile once it listens, unless the current link answered it', async () => {
    const driver = host();
    // A page of our own origin with the bridge and without the interface, which would listen at once.
    await driver.session.navigate('app://localhost/.well-known/assetlinks.json');
    await driver.session.waitFor('return !!window.__TOVREN_INTERNALS__', 'the bridge');
    const handOver = async (link: string) => expect(await exitOf(launch(driver.home, [link]), 'a later launch')).toBe(0);
    const current = () => currentLink(driver);

    await handOver('tovren://first');
    expect(await current()).toEqual(['tovren://first']);
    await handOver('tovren://second');
    await handOver('tovren://third');
    expect(await current()).toEqual(['tovren://third']);

    const received = await driver.session.executeAsync<unknown[][]>(`
      const done = arguments[arguments.length - 1];
      const t = window.__TOVREN_INTERNALS__;
      const event = 'deep-link://new-url';
      const got = [[], []];
      let last;
      const lastArrived = new Promise((resolve) => (last = resolve));
      const listener = (which) => t.registerCallback((urls) => {
        got[which].push(...urls);
        if (urls[0] === 'marker' && got.every((g) => g.includes('marker'))) last();
      });
      (async () => {
        await t.invoke('plugin:event|listen', { event, handler: listener(0) });
        await t.invoke('plugin:event|listen', { event, handler: listener(1) });
        // Events arrive in the order they are raised, so the marker comes after any held link.
        await t.invoke('plugin:event|emit', { event, payload: ['marker'] });
        await lastArrived;
        done(got);
      })().catch((e) => done([String(e)]));
    `);
    expect(received).toEqual([['tovren://second', 'marker'], ['marker']]);
  });
});

describe('a start after the running instance was killed', () => {
  it('becomes the running instance in place of the dead one', async () => {
    const home = mkdtempSync(join(tmpdir(), 'tovren-home-'));
    let next: Driver | undefined;
    try {
      const first = await startHost({ home });
      await waitForPage(first.session);
      const killed = hostPid(first);
      process.kill(killed, 'SIGKILL');
      await waitUntil(() => !running(killed), 'the killed host to be gone');
      await first.stop();
      expect(existsSync(join(home, SOCKET))).toBe(true);

      next = await startHost({ home });
      await waitForPage(next.session);
      expect(await exitOf(launch(home, []), 'a later launch')).toBe(0);
    } finally {
      await next?.stop();
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    }
  });
});

describe('a launch while the running instance quits', () => {
  it('waits until the quit has ended and then starts with its link', async () => {
    const home = mkdtempSync(join(tmpdir(), 'tovren-home-'));
    // Each write of the test build's fs module waits this long before it touches the disk.
    const first = await startHost({ home, env: { TOVREN_TEST_WRITE_DELAY_MS: '3000' } });
    let later: Promise<Driver> | undefined;
    try {
      const file = join(home, 'last.txt');
      // A page of our own origin that hears the close request and never answers it, so the window
      // goes only at the limit, with the event loop running; and a last write that takes its time.
      await first.session.navigate('app://localhost/.well-known/assetlinks.json');
      await first.session.waitFor('return !!window.__TOVREN_INTERNALS__', 'the bridge');
      await first.session.executeAsync(
        `const done = arguments[arguments.length - 1];
         const t = window.__TOVREN_INTERNALS__;
         t.invoke('plugin:event|listen', { event: 'window://close-requested', handler: t.registerCallback(() => {}) })
           .then(() => { t.invoke('plugin:fs|write_text_file', { path: arguments[0], contents: 'last' }); done(); }, done);`,
        [file],
      );
      const quitting = hostPid(first);
      process.kill(quitting, 'SIGTERM');
      const link = 'tovren://probe?from=a-launch-during-the-quit';
      later = startHost({ home, args: [link] });
      // The quitting instance takes no hand-over but keeps its socket, so the launch's connection waits there.
      await waitUntil(() => pendingConnections(join(home, SOCKET)) > 0, 'the later launch to reach the quitting instance');
      expect(running(quitting)).toBe(true);
      const next = await later;
      await waitForPage(next.session);
      expect(await currentLink(next)).toEqual([link]);
      expect(readFileSync(file, 'utf8')).toBe('last');
    } finally {
      await (await later?.catch(() => undefined))?.stop();
      await first.stop();
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    }
  });
});

describe('two starts at the same moment', () => {
  it('end with one running instance; the other exits with status 0', async () => {
    const home = mkdtempSync(join(tmpdir(), 'tovren-home-'));
    const starts = [launch(home, []), launch(home, [])];
    try {
      const first = await Promise.race(starts.map((child, i) => exitOf(child, 'one of the starts').then((code) => ({ i, code }))));
      expect(first.code).toBe(0);
      const survivor = starts[1 - first.i];
      expect(survivor.exitCode).toBeNull();
      // The survivor takes later launches: it is the one instance.
      expect(await exitOf(launch(home, []), 'a later launch')).toBe(0);
      expect(survivor.exitCode).toBeNull();
    } finally {
      starts.forEach(endLaunch);
      await Promise.all(starts.map((child) => exitOf(child, 'a start to end').catch(() => null)));
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    }
  });
});
