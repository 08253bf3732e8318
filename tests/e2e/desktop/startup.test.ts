import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { hostBinary, hostEnvironment } from './webdriver';

/** A launch with folders of its own, so that it never meets a running instance. */
function launch(env: Record<string, string>) {
  const home = mkdtempSync(join(tmpdir(), 'tovren-home-'));
  try {
    const result = spawnSync(hostBinary(), [], { env: hostEnvironment(home, env), encoding: 'utf8', timeout: 30_000 });
    return { status: result.status, stderr: result.stderr };
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

describe('fatal start-up failures', () => {
  it.each([
    ['the configuration thread cannot start', { TOVREN_TEST_STARTUP_FAILURE: 'thread' }, /^unable to create thread with 8MiB stack: .+\n$/],
    ['the context constructor fails', { TOVREN_TEST_STARTUP_FAILURE: 'context' },
      /^thread 'tovren-context' failed: .+\nthe generated application context failed during creation\n$/],
    ['the context constructor throws what is not an exception', { TOVREN_TEST_STARTUP_FAILURE: 'context-throw' },
      /^thread 'tovren-context' failed: an unknown error was thrown\nthe generated application context failed during creation\n$/],
    ['building the application throws', { TOVREN_TEST_STARTUP_FAILURE: 'build' },
      /^error while running Tovren: test hook: building the application failed\n$/],
    ['the application cannot be built (no display)', { DISPLAY: '', WAYLAND_DISPLAY: '' },
      /^error while running Tovren: cannot open display: *\n$/],
  ])('exits 101 when %s', (_what, env, message) => {
    const { status, stderr } = launch(env);
    expect(status).toBe(101);
    expect(stderr).toMatch(message);
  });
});
