// The native git commands through the bridge of the real host: a push that
// hangs on its remote keeps neither the window nor the shell's other commands
// waiting, and the git commands behind it answer after it, in order.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startSilentServer } from '../../servers/silentServer.mjs';
import { startHost, waitForPage, type Driver } from './webdriver';

type Answer = { ok: true; value: unknown } | { ok: false; error: string };

const gitEnv = { GIT_CONFIG_NOSYSTEM: '1', GIT_TERMINAL_PROMPT: '0' };

describe('git commands in the desktop window', () => {
  let host: Driver;
  let remote: Awaited<ReturnType<typeof startSilentServer>>;
  let repo: string;

  const git = (...args: string[]) =>
    execFileSync('git', args, { cwd: repo, env: { ...process.env, ...gitEnv, HOME: host.home }, stdio: 'pipe' });

  const call = (cmd: string, args: Record<string, unknown>) =>
    host.session.executeAsync<Answer>(
      `const done = arguments[arguments.length - 1];
       window.__TOVREN_INTERNALS__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
      [cmd, args],
    );

  // Starts a call without waiting; its answer lands in window.__gitLog under `label`.
  const start = (label: string, cmd: string, args: Record<string, unknown>) =>
    host.session.execute(
      `window.__gitLog = window.__gitLog || [];
       window.__TOVREN_INTERNALS__.invoke(arguments[1], arguments[2]).then(
         (value) => window.__gitLog.push([arguments[0], value]),
         (error) => window.__gitLog.push([arguments[0], 'rejected: ' + error]));`,
      [label, cmd, args],
    );
  const log = () => host.session.execute<[string, unknown][]>('return window.__gitLog || []');

  async function until(condition: () => boolean | Promise<boolean>, what: string): Promise<void> {
    for (const deadline = Date.now() + 30_000; !(await condition()); await new Promise((r) => setTimeout(r, 100))) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    }
  }

  beforeAll(async () => {
    remote = await startSilentServer();
    host = await startHost({ env: gitEnv });
    await waitForPage(host.session);
    repo = join(host.home, 'project');
    mkdirSync(repo);
    git('init', '-q', '-b', 'main');
    git('config', 'user.name', 'Test User');
    git('config', 'user.email', 'test@example.com');
    writeFileSync(join(repo, 'a.txt'), 'a\n');
    git('add', 'a.txt');
    git('commit', '-q', '-m', 'first');
    git('remote', 'add', 'origin', `http://127.0.0.1:${remote.port}/project.git`);
    git('config', 'branch.main.remote', 'origin');
    git('config', 'branch.main.merge', 'refs/heads/main');
    writeFileSync(join(repo, 'b.txt'), 'b\n');
  });

  afterAll(async () => {
    await host?.stop();
    await remote?.close();
  });

  it('answers a status with its record', async () => {
    expect(await call('git_status', { repo })).toEqual({
      ok: true,
      value: {
        branch: 'main',
        ahead: 0,
        behind: 0,
        files: [{ path: 'b.txt', status: '?', staged: false, added: 0, removed: 0 }],
      },
    });
    expect(await call('Git_status', { repo })).toEqual({ ok: false, error: 'Command Git_status not found' });
  });

  it('hands each record to the page with its keys in the order the host wrote them', async () => {
    const keys = await host.session.executeAsync<string[][]>(
      `const done = arguments[arguments.length - 1];
       const { invoke } = window.__TOVREN_INTERNALS__;
       (async () => {
         const seen = [];
         // The order came out differently from one answer to the next, so one answer proves little.
         for (let round = 0; round < 6; round++) {
           const failed = await invoke('git_stage', { repo: arguments[0], path: 'no-such-file' });
           const status = await invoke('git_status', { repo: arguments[0] });
           const diff = await invoke('git_diff_file', { repo: arguments[0], path: 'a.txt' });
           seen.push(Object.keys(failed), Object.keys(status), Object.keys(status.files[0]), Object.keys(diff));
         }
         return seen;
       })().then(done, (e) => done([[String(e)]]));`,
      [repo],
    );
    const round = [
      ['ok', 'error'],
      ['branch', 'ahead', 'behind', 'files'],
      ['path', 'status', 'staged', 'added', 'removed'],
      ['path', 'head', 'working', 'unreadable'],
    ];
    expect(keys).toEqual(Array.from({ length: 6 }, () => round).flat());
  });

  it('keeps the window and the shell answering while a push hangs', async () => {
    await start('push', 'git_push', { repo });
    await until(() => remote.connections() > 0, 'the push to reach the remote');
    await start('status', 'git_status', { repo });

    expect(await host.session.execute('return 6 * 7')).toBe(42);
    expect(await call('plugin:fs|exists', { path: join(repo, 'a.txt') })).toEqual({ ok: true, value: true });
    // The status waits behind the push on the command worker.
    expect(await log()).toEqual([]);

    await remote.close();
    await until(async () => (await log()).length === 2, 'the push and the status to answer');
    const [push, status] = await log();
    expect(push[0]).toBe('push');
    expect(push[1]).toMatchObject({ ok: false });
    expect(String((push[1] as { error: string }).error)).toContain('127.0.0.1');
    expect(status[0]).toBe('status');
    expect(status[1]).toMatchObject({ branch: 'main', files: [{ path: 'b.txt', status: '?' }] });
  });
});
