// The git bridge inside a shell: each wrapper's answer for each kind of native reply, and which
// status answers land in the store.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FolderListing } from '../../web/shell/files';
import type { GitStatus } from '../../web/vcs/git';
import { installFakeShell } from './fakeShell';
import { MemoryStorage } from './memoryStorage';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false, coarsePointer: false }));

type Store = typeof import('../../web/shell/store');
type Git = typeof import('../../web/vcs/git');

let store: Store;
let git: Git;

beforeEach(async () => {
  vi.stubGlobal('localStorage', new MemoryStorage());
  vi.resetModules();
  git = await import('../../web/vcs/git');
  store = await import('../../web/shell/store');
});
afterEach(() => {
  delete window.__TOVREN_INTERNALS__;
  vi.unstubAllGlobals();
  vi.doUnmock('../../web/bridge/core');
});

const listing = (folder: string): FolderListing => ({
  name: folder.slice(folder.lastIndexOf('/') + 1),
  entries: [{ name: 'a.txt', path: `${folder}/a.txt` }],
});
const status = (branch: string, ...paths: string[]): GitStatus => ({
  branch,
  ahead: 0,
  behind: 0,
  files: paths.map((path) => ({ path, status: 'M', staged: false, added: 1, removed: 0 })),
});

/** A shell whose git_status answers wait until the test releases them, one per call. */
function heldStatusShell() {
  const pending: { repo: string; release: (answer: GitStatus | null) => void }[] = [];
  installFakeShell(
    (_cmd, args) => new Promise((resolve) => pending.push({ repo: String(args.repo), release: resolve })),
  );
  /** The nth held call, once the bridge has made it. */
  const call = async (n: number) => {
    await vi.waitFor(() => expect(pending.length).toBeGreaterThan(n));
    return pending[n];
  };
  return { pending, call };
}

/** Lets the promise chains of released answers run to their end. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('wrappers', () => {
  const cases: [string, () => Promise<unknown>, string][] = [
    ['the answer', async () => ({ branch: 'main', ahead: 0, behind: 0, files: [] }), 'record'],
    ['null', async () => null, 'null'],
    ['nothing', async () => undefined, 'null'],
    ['a string rejection', () => Promise.reject('fatal: not a git repository'), 'string'],
    ['an Error rejection', () => Promise.reject(new Error('bridge gone')), 'error'],
  ];

  it.each(cases)('fetchGitStatus and gitDiffFile with %s', async (_label, reply, kind) => {
    const { bridge } = installFakeShell(reply);
    const expected = kind === 'record' ? await reply() : null;
    expect(await git.fetchGitStatus('/r')).toEqual(expected);
    expect(await git.gitDiffFile('/r', 'src/a.ts')).toEqual(expected);
    expect(bridge.invoke.mock.calls).toEqual([
      ['git_status', { repo: '/r' }],
      ['git_diff_file', { repo: '/r', path: 'src/a.ts' }],
    ]);
  });

  it.each(cases)('gitCommit and gitPush with %s', async (_label, reply, kind) => {
    const { bridge } = installFakeShell(async () => (kind === 'record' ? { ok: true, hash: 'abc1234' } : reply()));
    const outcome = {
      record: [{ ok: true, hash: 'abc1234' }, { ok: true, hash: 'abc1234' }],
      null: [{ ok: false, error: 'git commit failed' }, { ok: false, error: 'git push failed' }],
      string: [{ ok: false, error: 'fatal: not a git repository' }, { ok: false, error: 'fatal: not a git repository' }],
      error: [{ ok: false, error: 'bridge gone' }, { ok: false, error: 'bridge gone' }],
    }[kind]!;
    expect(await git.gitCommit('/r', 'Fix it')).toEqual(outcome[0]);
    expect(await git.gitPush('/r')).toEqual(outcome[1]);
    expect(bridge.invoke.mock.calls).toEqual([
      ['git_commit', { repo: '/r', message: 'Fix it' }],
      ['git_push', { repo: '/r' }],
    ]);
  });

  it('hands a failed git result on unchanged', async () => {
    installFakeShell(async () => ({ ok: false, error: 'nothing to commit, working tree clean' }));
    expect(await git.gitCommit('/r', 'm')).toEqual({ ok: false, error: 'nothing to commit, working tree clean' });
  });

  it('a rejection that is neither a text nor an error is turned into text', async () => {
    installFakeShell(() => Promise.reject(42));
    expect(await git.gitPush('/r')).toEqual({ ok: false, error: '42' });
  });

  it('loads the script bridge once and keeps it', async () => {
    installFakeShell(async () => null);
    const first = await git.loadBridgeInvoke();
    expect(first).not.toBeNull();
    expect(await git.loadBridgeInvoke()).toBe(first);
  });

  it('a failed load of the script bridge holds nothing, so the next call loads it again', async () => {
    vi.doMock('../../web/bridge/core', () => {
      throw new Error('chunk failed to load');
    });
    vi.resetModules();
    git = await import('../../web/vcs/git');
    const { bridge } = installFakeShell(async () => ({ ok: true }));
    expect(await git.gitPush('/r')).toEqual({ ok: false, error: 'git unavailable' });
    expect(await git.fetchGitStatus('/r')).toBeNull();
    vi.doUnmock('../../web/bridge/core');
    expect(await git.gitPush('/r')).toEqual({ ok: true });
    expect(bridge.invoke).toHaveBeenCalledTimes(1);
  });
});

describe('refreshGitStatus', () => {
  it('opening a folder clears the old status and selection at once, then its status lands', async () => {
    const { pending, call } = heldStatusShell();
    git.gitStatus.value = status('old');
    git.selectedGitFile.value = 'x.ts';
    store.setOpenedFolder(listing('/home/me/proj'));
    expect(store.repoRoot.value).toBe('/home/me/proj');
    expect(store.gitStatus.value).toBeNull();
    expect(store.selectedGitFile.value).toBeNull();
    (await call(0)).release(status('main', 'a.txt'));
    expect(pending.map((held) => held.repo)).toEqual(['/home/me/proj']);
    await settle();
    expect(store.gitStatus.value).toEqual(status('main', 'a.txt'));
  });

  it.each<[string, GitStatus | null, string | null]>([
    ['keeps a selection that is still changed', status('main', 'a.txt', 'b.txt'), 'b.txt'],
    ['drops a selection that is no longer changed', status('main', 'a.txt'), null],
    ['keeps the selection when the refresh fails', null, 'b.txt'],
  ])('%s', async (_label, answer, selected) => {
    const { call } = heldStatusShell();
    store.setOpenedFolder(listing('/r'));
    (await call(0)).release(status('main', 'b.txt'));
    await settle();
    store.selectedGitFile.value = 'b.txt';
    const refresh = store.refreshGitStatus();
    (await call(1)).release(answer);
    await refresh;
    expect(store.gitStatus.value).toEqual(answer);
    expect(store.selectedGitFile.value).toBe(selected);
  });

  it("drops an answer for folder A that arrives after folder B was opened", async () => {
    const { call } = heldStatusShell();
    store.setOpenedFolder(listing('/a'));
    store.setOpenedFolder(listing('/b'));
    const [forA, forB] = [await call(0), await call(1)];
    expect([forA.repo, forB.repo]).toEqual(['/a', '/b']);
    forB.release(status('b-branch'));
    await settle();
    store.selectedGitFile.value = 'kept.ts';
    forA.release(status('a-branch'));
    await settle();
    expect(store.gitStatus.value).toEqual(status('b-branch'));
    expect(store.selectedGitFile.value).toBe('kept.ts');
  });

  it('drops an answer that arrives after the folder was closed', async () => {
    const { call } = heldStatusShell();
    store.setOpenedFolder(listing('/a'));
    store.closeFolder();
    (await call(0)).release(status('a-branch', 'a.txt'));
    await settle();
    expect(store.repoRoot.value).toBeNull();
    expect(store.gitStatus.value).toBeNull();
    expect(store.selectedGitFile.value).toBeNull();
  });

  it('without a repository folder sets no status and calls nothing', async () => {
    const { bridge } = installFakeShell(async () => status('main'));
    store.setOpenedFolder({ name: 'only-folders', entries: [] });
    await settle();
    git.gitStatus.value = status('stale');
    await store.refreshGitStatus();
    expect(store.gitStatus.value).toBeNull();
    expect(bridge.invoke).not.toHaveBeenCalled();
  });
});
