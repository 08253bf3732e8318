import { describe, expect, it } from 'vitest';
import type { FolderListing } from '../../web/shell/files';
import {
  fetchGitStatus,
  gitCapabilities,
  gitCommit,
  gitDiffFile,
  gitPush,
  gitStatus,
  loadBridgeInvoke,
  refreshGitStatus,
  repoRoot,
  repoRootOf,
} from '../../web/vcs/git';

const listing = (...paths: string[]): FolderListing => ({
  name: 'proj',
  entries: paths.map((path) => ({ name: path.slice(path.lastIndexOf('/') + 1), path })),
});

describe('repoRootOf', () => {
  it.each<[string, FolderListing | null, string | null]>([
    ['no listing', null, null],
    ['a folder path', listing('/home/me/proj/a.txt'), '/home/me/proj'],
    ['a Windows folder path', listing('C:\\code\\app\\main.rs'), 'C:\\code\\app'],
    ['a separator only at the start, then a usable entry', listing('/a.txt', '/srv/x/b.txt'), '/srv/x'],
    ['separators only at the start', listing('/a.txt', 'b.txt'), null],
    ['a folder without top-level files', listing(), null],
  ])('%s', (_case, folder, root) => {
    expect(repoRootOf(folder)).toBe(root);
  });
});

describe('on the web', () => {
  it('has no git, calls nothing and answers plain values', async () => {
    const { installFakeShell } = await import('./fakeShell');
    const { bridge } = installFakeShell(async () => ({ ok: true }));
    try {
      expect(gitCapabilities()).toEqual({ git: false });
      expect(await loadBridgeInvoke()).toBeNull();
      expect(await fetchGitStatus('/r')).toBeNull();
      expect(await gitDiffFile('/r', 'a.txt')).toBeNull();
      expect(await gitCommit('/r', 'm')).toEqual({ ok: false, error: 'git unavailable' });
      expect(await gitPush('/r')).toEqual({ ok: false, error: 'git unavailable' });
      gitStatus.value = { branch: 'main', ahead: 0, behind: 0, files: [] };
      repoRoot.value = '/r';
      await refreshGitStatus();
      expect(gitStatus.value).toBeNull();
      expect(bridge.invoke).not.toHaveBeenCalled();
    } finally {
      delete window.__TOVREN_INTERNALS__;
      repoRoot.value = null;
    }
  });
});
