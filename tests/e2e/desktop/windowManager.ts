// A small EWMH window manager (openbox) on the test display, so that maximize and minimize have
// someone to carry them out, and the X properties it keeps for the host's window.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll } from 'vitest';

function xprop(...args: string[]): string {
  return execFileSync('xprop', args, { encoding: 'utf8', timeout: 10_000 });
}

/** Waits for the probe to answer a truthy value, for at most 15 s. */
async function until<T>(probe: () => T | undefined | null | false | Promise<T | undefined | null | false>, what: string): Promise<T> {
  for (const deadline = Date.now() + 15_000; ; await new Promise((r) => setTimeout(r, 100))) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}

/** Starts openbox for the enclosing suite, before its hosts, and stops it afterwards. */
export function useWindowManager(): void {
  let wm: ChildProcess | undefined;
  beforeAll(async () => {
    if (!process.env.DISPLAY) throw new Error('DISPLAY must name the test display');
    wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
    await until(() => /window id #/.test(xprop('-root', '_NET_SUPPORTING_WM_CHECK')), 'the window manager');
    // The first key xdotool sends after openbox starts comes with a new keyboard map, and openbox
    // misses its own bindings (alt+F4) while it reloads them: a lone Shift, with no window to take
    // it, gets that over with before any test presses a key.
    execFileSync('xdotool', ['key', 'shift'], { timeout: 10_000 });
  });
  afterAll(async () => {
    if (!wm || wm.exitCode !== null) return;
    const exited = new Promise((resolve) => wm!.once('exit', resolve));
    wm.kill('SIGTERM');
    await exited;
  });
}

/** The windows the manager manages; the host's unmapped leader window is not among them. */
export function managedWindows(): string[] {
  return xprop('-root', '_NET_CLIENT_LIST').match(/0x[0-9a-f]+/gi) ?? [];
}

/** The one managed window of the test display. */
export function hostWindow(): Promise<string> {
  return until(() => {
    const windows = managedWindows();
    return windows.length === 1 && windows[0];
  }, 'the host window');
}

/** The atoms of _NET_WM_STATE, such as _NET_WM_STATE_MAXIMIZED_VERT. */
export function netWmState(window: string): string[] {
  return xprop('-id', window, '_NET_WM_STATE').match(/_NET_WM_STATE_[A-Z_]+/g) ?? [];
}

/** "Normal", "Iconic" or "Withdrawn" from WM_STATE. */
export function wmState(window: string): string | null {
  return /window state: (\w+)/.exec(xprop('-id', window, 'WM_STATE'))?.[1] ?? null;
}

export { until };
