import { describe, expect, it } from 'vitest';
import type { FolderListing } from '../../web/shell/files';
import { repoRootOf } from '../../web/vcs/git';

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
