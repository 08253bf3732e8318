// Closing the window while a save is under way: the host waits for it before it ends.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { hostBinary, startHost, waitForPage, type Driver } from './webdriver';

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

describe('quitting during a write', () => {
  let host: Driver | undefined;
  afterAll(() => host?.stop());

  it('leaves the new contents and no temporary file', async () => {
    // Each write of the test build waits this long before it touches the disk.
    host = await startHost({ env: { TOVREN_TEST_WRITE_DELAY_MS: '3000' } });
    const { session, home } = host;
    await waitForPage(session);
    const file = join(home, 'saved.txt');
    writeFileSync(file, 'old contents');
    expect(hostRunning(home)).toBe(true);
    // The close follows the write through the bridge, so the host has taken the write first. The
    // window may be gone before the driver hears back from the script.
    await session
      .execute(
        `const { invoke } = window.__TOVREN_INTERNALS__;
         invoke('plugin:fs|write_text_file', { path: arguments[0], contents: 'new contents' });
         invoke('plugin:window|close');`,
        [file],
      )
      .catch(() => {});
    for (const deadline = Date.now() + 30_000; hostRunning(home); await new Promise((r) => setTimeout(r, 100))) {
      if (Date.now() > deadline) throw new Error('timed out waiting for the host to end');
    }
    expect(readFileSync(file, 'utf8')).toBe('new contents');
    expect(readdirSync(home).filter((name) => name.startsWith('.tovren-write-'))).toEqual([]);
  });
});
