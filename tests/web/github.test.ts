// @vitest-environment node
// The GitHub client of a desktop shell against the stand-in service.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startHostedService } from '../servers/hostedService.mjs';
import { SHELL_USER as USER, loadShellSession } from './shellSession';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));

type Service = Awaited<ReturnType<typeof startHostedService>>;

const REPO = { owner: 'octo', name: 'notes', branch: 'main' };

let service: Service;
let token: string;
let github: typeof import('../../web/account/github');
let account: typeof import('../../web/account/service');

async function load(signedIn = true) {
  ({ token, account } = await loadShellSession(service, signedIn));
  github = await import('../../web/account/github');
}

function connect(repo?: typeof REPO) {
  const link = service.account(token).github;
  link.connected = true;
  link.repo = repo;
}

beforeAll(async () => {
  service = await startHostedService();
});
afterAll(() => service.close());
beforeEach(() => load());
afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  service.clearOverrides();
  service.refuseGitHub(false);
  service.requests.length = 0;
});

describe('the GitHub state', () => {
  it.each([
    ['connected "yes"', { status: 200, body: { connected: 'yes', repo: REPO } }],
    ['a body that is not JSON', { status: 200, body: 'connected', contentType: 'application/json' }],
    ['a failure', { status: 500 }],
  ])('is the disconnected value for %s', async (_label, answer) => {
    github.githubState.value = { connected: true, repo: REPO };
    service.override('GET', '/api/github/status', answer);
    await github.refreshGitHubStatus();
    expect(github.githubState.value).toEqual({ connected: false });
  });

  it('is taken whole when valid; without a repository the client is not ready', async () => {
    connect();
    await github.refreshGitHubStatus();
    expect(github.githubState.value).toEqual({ connected: true, login: 'octo' });
    expect(github.githubReady()).toBe(false);
    expect(await github.setGitHubRepo('octo', 'notes', 'main')).toEqual({ ok: true, repo: REPO });
    expect(github.githubState.value).toEqual({ connected: true, login: 'octo', repo: REPO });
    expect(github.githubReady()).toBe(true);
  });
});

describe('the changes', () => {
  it.each([
    ['a 401 of the GitHub link keeps the session', { status: 401, body: { error: 'github disconnected' } }, USER],
    ['a 401 saying not connected keeps the session', { status: 401, body: { connected: false } }, USER],
    ['a 401 with an empty body ends the session', { status: 401 }, null],
  ])('push: %s and resets the state', async (_label, answer, user) => {
    connect(REPO);
    await github.refreshGitHubStatus();
    service.override('POST', '/api/github/push', answer);
    expect(await github.pushToGitHub()).toEqual({ ok: false, error: 'github disconnected' });
    expect(github.githubState.value).toEqual({ connected: false });
    expect(account.currentUser.value).toEqual(user);
  });

  it.each([
    ['pull answered 500', 'pull', { status: 500 }, { ok: false, count: 0, error: 'Pull failed' }],
    ['pull answered 401', 'pull', { status: 401, body: { error: 'github disconnected' } }, { ok: false, error: 'github disconnected' }],
    ['pull refused with a text', 'pull', { status: 400, body: { ok: false, error: 'conflict' } }, { ok: false, count: 0, error: 'conflict' }],
    ['push answered 500', 'push', { status: 500 }, { ok: false, error: 'Push failed' }],
    ['repo answered 500', 'repo', { status: 500 }, { ok: false, error: 'Could not set repo' }],
    ['create answered 500', 'create-repo', { status: 500 }, { ok: false, error: 'Could not create repo' }],
  ])('%s', async (_label, op, answer, result) => {
    connect(REPO);
    service.override('POST', `/api/github/${op}`, answer);
    const call = {
      pull: () => github.pullFromGitHub(),
      push: () => github.pushToGitHub(),
      repo: () => github.setGitHubRepo('octo', 'notes', 'main'),
      'create-repo': () => github.createGitHubRepo('notes'),
    }[op]!;
    expect(await call()).toEqual(result);
  });

  it('push copies the cloud files into the repository, and pull copies them back with a count', async () => {
    connect(REPO);
    const state = service.account(token);
    state.files.set('a.ts', { content: 'one', language: 'typescript' });
    const pushed = await github.pushToGitHub();
    expect(pushed).toMatchObject({ ok: true, commit: expect.stringMatching(/^[0-9a-f]{40}$/) });
    expect(github.githubState.value.lastSynced).toEqual(expect.any(Number));
    state.files.clear();
    expect(await github.pullFromGitHub()).toEqual({ ok: true, count: 1 });
    expect(state.files.get('a.ts')?.content).toBe('one');
  });

  it('create sends private true unless told otherwise', async () => {
    connect();
    await github.createGitHubRepo('a');
    await github.createGitHubRepo('b', {});
    await github.createGitHubRepo('c', { private: false });
    const bodies = service.requests.filter((r) => r.path === '/api/github/create-repo').map((r) => JSON.parse(r.body));
    expect(bodies).toEqual([
      { name: 'a', private: true },
      { name: 'b', private: true },
      { name: 'c', private: false },
    ]);
  });

  it('the refusal switch makes every route answer the GitHub 401', async () => {
    connect(REPO);
    service.refuseGitHub();
    expect(await github.listGitHubRepos()).toEqual([]);
    expect(await github.pullFromGitHub()).toEqual({ ok: false, error: 'github disconnected' });
    expect(account.currentUser.value).toEqual(USER);
  });
});

describe('the other calls', () => {
  it('list the repositories of a connected account', async () => {
    connect();
    expect(await github.listGitHubRepos()).toEqual([
      { fullName: 'octo/notes', owner: 'octo', name: 'notes', defaultBranch: 'main', private: true },
    ]);
  });

  it('disconnect resets the state even when the service cannot be reached', async () => {
    github.githubState.value = { connected: true, repo: REPO };
    vi.stubEnv('VITE_TOVREN_SERVICE_BASE_URL', 'http://127.0.0.1:9');
    vi.resetModules();
    const fresh = await import('../../web/account/github');
    fresh.githubState.value = { connected: true, repo: REPO };
    await fresh.disconnectGitHub();
    expect(fresh.githubState.value).toEqual({ connected: false });
  });

  it('in a shell without a token all answer at once without a request', async () => {
    await load(false);
    await github.refreshGitHubStatus();
    expect(github.githubState.value).toEqual({ connected: false });
    expect(await github.listGitHubRepos()).toEqual([]);
    expect(await github.pushToGitHub()).toEqual({ ok: false, error: 'Push failed' });
    expect(await github.pullFromGitHub()).toEqual({ ok: false, count: 0, error: 'Pull failed' });
    expect(await github.setGitHubRepo('o', 'n', 'b')).toEqual({ ok: false, error: 'Could not set repo' });
    expect(await github.createGitHubRepo('n')).toEqual({ ok: false, error: 'Could not create repo' });
    expect(service.requests).toEqual([]);
  });
});
