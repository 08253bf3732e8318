// A small W3C WebDriver client for WebKitWebDriver driving the real host.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll } from 'vitest';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const REQUEST_TIMEOUT_MS = 30_000;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export function hostBinary(): string {
  const host = process.env.TOVREN_HOST;
  if (!host) throw new Error('TOVREN_HOST must name the host binary built with test hooks');
  return host;
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

async function request(url: string, method: string, body?: unknown): Promise<any> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
  });
  const answer = (await response.json()) as { value: any };
  if (!response.ok) {
    const error = answer.value ?? {};
    throw new Error(`${method} ${url}: ${error.error ?? response.status}: ${error.message ?? ''}`);
  }
  return answer.value;
}

export interface Element {
  [ELEMENT]: string;
}

export class Session {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  private url(path: string) {
    return `${this.base}/session/${this.id}${path}`;
  }

  /** Runs a script in the page; `arguments` is available, the value returned comes back. */
  execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return request(this.url('/execute/sync'), 'POST', { script, args });
  }

  /** Runs a script whose last argument is a callback taking the result. */
  executeAsync<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return request(this.url('/execute/async'), 'POST', { script, args });
  }

  /** Loads `url` in the view and answers once it has loaded. */
  navigate(url: string): Promise<void> {
    return request(this.url('/url'), 'POST', { url });
  }

  currentUrl(): Promise<string> {
    return request(this.url('/url'), 'GET');
  }

  title(): Promise<string> {
    return request(this.url('/title'), 'GET');
  }

  windowRect(): Promise<{ x: number; y: number; width: number; height: number }> {
    return request(this.url('/window/rect'), 'GET');
  }

  find(css: string): Promise<Element> {
    return request(this.url('/element'), 'POST', { using: 'css selector', value: css });
  }

  click(element: Element): Promise<void> {
    return request(this.url(`/element/${element[ELEMENT]}/click`), 'POST', {});
  }

  sendKeys(element: Element, text: string): Promise<void> {
    return request(this.url(`/element/${element[ELEMENT]}/value`), 'POST', { text });
  }

  /** Presses and releases keys (WebDriver key codes such as "\uE004" for Tab) on the focused element. */
  async pressKeys(...keys: string[]): Promise<void> {
    const actions = keys.flatMap((value) => [
      { type: 'keyDown', value },
      { type: 'keyUp', value },
    ]);
    await request(this.url('/actions'), 'POST', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  /** Holds the first keys down while pressing the last one, e.g. chord(Keys.Control, Keys.End). */
  async chord(...keys: string[]): Promise<void> {
    const held = keys.slice(0, -1);
    const last = keys[keys.length - 1];
    const actions = [
      ...held.map((value) => ({ type: 'keyDown', value })),
      { type: 'keyDown', value: last },
      { type: 'keyUp', value: last },
      ...held.reverse().map((value) => ({ type: 'keyUp', value })),
    ];
    await request(this.url('/actions'), 'POST', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  /** Mouse actions at page coordinates: presses and releases of the left button and moves. */
  async mouse(...steps: ({ move: { x: number; y: number } } | 'down' | 'up')[]): Promise<void> {
    const actions = steps.map((step) =>
      step === 'down' || step === 'up'
        ? { type: step === 'down' ? 'pointerDown' : 'pointerUp', button: 0 }
        : { type: 'pointerMove', origin: 'viewport', x: Math.round(step.move.x), y: Math.round(step.move.y), duration: 0 },
    );
    await request(this.url('/actions'), 'POST', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  /** Types text into the focused element, one key at a time. */
  async type(text: string): Promise<void> {
    await this.pressKeys(...[...text].map((c) => (c === '\n' ? Keys.Enter : c)));
  }

  /** Waits until the script returns a truthy value. */
  async waitFor<T>(script: string, what: string, timeoutMs = 15_000): Promise<T> {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.execute<T>(script).catch((error: Error) => {
        // A page unloading under the script, as on a reload, is not there yet.
        if (error.message.includes('unload')) return undefined;
        throw error;
      });
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  screenshot(): Promise<string> {
    return request(this.url('/screenshot'), 'GET');
  }

  async close(): Promise<void> {
    await request(this.url(''), 'DELETE').catch(() => {});
  }
}

export interface Driver {
  session: Session;
  home: string;
  /** The process group of the driver, which holds the host it started. */
  processGroup: number;
  stop(): Promise<void>;
}

/** The environment of a host start whose HOME and XDG folders all lie in `home`. */
export function hostEnvironment(home: string, extra: Record<string, string> = {}): NodeJS.ProcessEnv {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: home,
    ...extra,
  };
}

/**
 * Starts WebKitWebDriver and a session on the host, or on `binary` when given, with a temporary
 * HOME, or with `home` when given, which then outlives the host.
 */
export async function startHost(
  options: { env?: Record<string, string>; args?: string[]; home?: string; binary?: string } = {},
): Promise<Driver> {
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'tovren-home-'));
  const port = await freePort();
  const env = hostEnvironment(home, options.env);
  const driver: ChildProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore', detached: true });
  const base = `http://127.0.0.1:${port}`;
  const exited = new Promise<void>((resolve) => driver.once('exit', () => resolve()));
  const stop = async () => {
    // The driver's own group holds the host and its web processes too.
    try {
      process.kill(-driver.pid!, 'SIGTERM');
    } catch {
      // already gone
    }
    await Promise.race([exited, new Promise((r) => setTimeout(r, 5_000))]);
    if (options.home === undefined) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };
  try {
    const until = Date.now() + 15_000;
    for (;;) {
      const ready = await request(`${base}/status`, 'GET').catch(() => null);
      if (ready?.ready) break;
      if (Date.now() > until) throw new Error('WebKitWebDriver did not start');
      await new Promise((r) => setTimeout(r, 100));
    }
    const created = await request(`${base}/session`, 'POST', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: options.binary ?? hostBinary(), args: ['--automation', ...(options.args ?? [])] },
        },
      },
    });
    const session = new Session(base, created.sessionId);
    return {
      session,
      home,
      processGroup: driver.pid!,
      stop: async () => {
        await session.close();
        await stop();
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** The host that the driver started: the driver's own child. */
export function hostPid(driver: Driver): number {
  return Number(execFileSync('ps', ['-o', 'pid=', '--ppid', String(driver.processGroup)]).toString().trim().split(/\s+/)[0]);
}

/** Waits, in this process, until the condition holds (a file on disk, a child started). */
export async function until(condition: () => boolean, what: string): Promise<void> {
  for (const deadline = Date.now() + 15_000; !condition(); await new Promise((r) => setTimeout(r, 100))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}

/** Waits for the page to have loaded the interface. */
export async function waitForPage(session: Session): Promise<void> {
  await session.waitFor('return document.readyState === "complete" && !!window.__TOVREN_INTERNALS__', 'the page');
}

/**
 * Runs `script` (with `args`), reloads the page and waits for the new one. The old page is marked
 * first: a reload takes effect later, and until then the old page would pass for the new one.
 */
export async function reloadPage(session: Session, script = '', args: unknown[] = []): Promise<void> {
  await session.execute(`${script}; window.__beforeReload = true; location.reload()`, args);
  await session.waitFor(
    'return !window.__beforeReload && document.readyState === "complete" && !!window.__TOVREN_INTERNALS__',
    'the page after the reload',
  );
}

export const Keys = {
  Tab: '\uE004',
  Escape: '\uE00C',
  Enter: '\uE007',
  Control: '\uE009',
  Shift: '\uE008',
  Backspace: '\uE003',
  End: '\uE010',
  Home: '\uE011',
  Down: '\uE015',
};

/** Starts one host for the enclosing suite and stops it afterwards; call inside describe(). */
export function useHost(options: Parameters<typeof startHost>[0] = {}): () => Driver {
  let host: Driver | undefined;
  beforeAll(async () => {
    host = await startHost(options);
    await waitForPage(host.session);
  });
  afterAll(() => host?.stop());
  return () => {
    if (!host) throw new Error('the host did not start');
    return host;
  };
}
