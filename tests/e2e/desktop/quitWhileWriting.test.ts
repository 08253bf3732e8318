// Closing the window while a save is under way or still waiting its turn: the host waits for it
// before it ends, and leaves neither the old contents nor a temporary file behind.
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { hostBinary, hostPid, startHost, until, waitForPage, type Driver } from './webdriver';

const gitEnv = { GIT_CONFIG_NOSYSTEM: '1', GIT_TERMINAL_PROMPT: '0' };

/** Whether a host process of this HOME still runs; its window goes before the process does. */
function hostRunning(home: string): boolean {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      if (!command[0]?.endsWith(hostBinary().split('/').pop()!)) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return true;
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return false;
}

/**
 * Runs `calls` in the page without waiting for their answers, closes the window right behind
 * them and waits for the host to end. The close follows the calls through the bridge, so the host
 * has taken them first. The window may be gone before the driver hears back from the script.
 */
async function quitRightAfter(host: Driver, calls: string, args: unknown[]): Promise<void> {
  expect(hostRunning(host.home)).toBe(true);
  await host.session
    .execute(`const { invoke } = window.__TOVREN_INTERNALS__; ${calls}; invoke('plugin:window|close');`, args)
    .catch(() => {});
  for (const deadline = Date.now() + 60_000; hostRunning(host.home); await new Promise((r) => setTimeout(r, 100))) {
    if (Date.now() > deadline) throw new Error('timed out waiting for the host to end');
  }
}

/** Whether a window of the host is shown on the test display. */
function windowShown(): boolean {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'com.veldmark.tovren'], { encoding: 'utf8' }) !== '';
  } catch {
    return false; // xdotool answers 1 when it finds none
  }
}

const temporaryFiles = (folder: string) => readdirSync(folder).filter((name) => name.startsWith('.tovren-write-'));

describe('quitting during a write', () => {
  let host: Driver | undefined;
  afterEach(() => host?.stop());

  it('leaves the new contents of a module write and no temporary file', async () => {
    // Each write of the test build's fs module waits this long before it touches the disk.
    host = await startHost({ env: { TOVREN_TEST_WRITE_DELAY_MS: '3000' } });
    await waitForPage(host.session);
    const file = join(host.home, 'saved.txt');
    writeFileSync(file, 'old contents');
    await quitRightAfter(host, `invoke('plugin:fs|write_text_file', { path: arguments[0], contents: 'new contents' })`, [
      file,
    ]);
    expect(readFileSync(file, 'utf8')).toBe('new contents');
    expect(temporaryFiles(host.home)).toEqual([]);
  });

  it('can still be ended by a signal while its last write is stuck', async () => {
    // Longer than the test may wait: only the signal can end the host in time.
    host = await startHost({ env: { TOVREN_TEST_WRITE_DELAY_MS: '120000' } });
    await waitForPage(host.session);
    const home = host.home;
    const pid = hostPid(host);
    // Not waited for: the driver hears nothing more from a host that a signal ends.
    void host.session
      .execute(
        `const { invoke } = window.__TOVREN_INTERNALS__;
         invoke('plugin:fs|write_text_file', { path: arguments[0], contents: 'stuck' });
         invoke('plugin:window|close');`,
        [join(home, 'stuck.txt')],
      )
      .catch(() => {});
    await until(() => !windowShown(), 'the window to go');
    // While the event loop still runs a signal only asks for the close that is under way; once the
    // loop has ended, the signal's own default ends the host.
    for (const deadline = Date.now() + 15_000; hostRunning(home); await new Promise((r) => setTimeout(r, 200))) {
      if (Date.now() > deadline) throw new Error('the host outlived its signals');
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // gone meanwhile
      }
    }
  });

  it('finishes a native write that is under way', async () => {
    host = await startHost();
    await waitForPage(host.session);
    const file = join(host.home, 'large.txt');
    writeFileSync(file, 'old contents');
    await quitRightAfter(host, `invoke('write_file', { path: arguments[0], contents: 'y'.repeat(32 * 1024 * 1024) })`, [
      file,
    ]);
    const written = readFileSync(file, 'utf8');
    expect([written.length, written.slice(0, 3)]).toEqual([32 * 1024 * 1024, 'yyy']);
    expect(temporaryFiles(host.home)).toEqual([]);
  });

  it('runs a native write queued behind a slow commit, after the commit', async () => {
    host = await startHost({ env: gitEnv });
    await waitForPage(host.session);
    const repo = join(host.home, 'project');
    mkdirSync(repo);
    const git = (...args: string[]) =>
      execFileSync('git', args, { cwd: repo, env: { ...process.env, ...gitEnv, HOME: host!.home } }).toString();
    git('init', '-q', '-b', 'main');
    git('config', 'user.name', 'Test User');
    git('config', 'user.email', 'test@example.com');
    writeFileSync(join(repo, 'a.txt'), 'a\n');
    git('add', 'a.txt');
    const hook = join(repo, '.git/hooks/pre-commit');
    writeFileSync(hook, '#!/bin/sh\nsleep 3\n');
    chmodSync(hook, 0o755);
    const file = join(repo, 'notes.txt');
    writeFileSync(file, 'old contents');

    await quitRightAfter(
      host,
      `invoke('git_commit', { repo: arguments[0], message: 'slow' });
       invoke('write_file', { path: arguments[1], contents: 'new contents' })`,
      [repo, file],
    );
    expect(readFileSync(file, 'utf8')).toBe('new contents');
    expect(temporaryFiles(repo)).toEqual([]);
    expect(git('log', '--format=%s')).toBe('slow\n');
    expect(existsSync(join(repo, '.git/index.lock'))).toBe(false);
  });
});
