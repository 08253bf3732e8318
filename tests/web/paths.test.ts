import { describe, expect, it } from 'vitest';
import { buildTree, displayName, type TreeNode } from '../../web/shell/paths';

describe('displayName', () => {
  it.each([
    ['untitled:12', 'untitled-12'],
    ['untitled:', 'untitled-'],
    ['docs/README.md', 'README.md'],
    ['notes.md', 'notes.md'],
    ['C:\\Users\\me\\notes.md', 'C:\\Users\\me\\notes.md'],
    ['/home/me/a.ts', 'a.ts'],
    ['folder/', ''],
    ['x/untitled-1', 'untitled-1'],
  ])('%j is shown as %j', (path, name) => {
    expect(displayName(path)).toBe(name);
  });
});

// A compact picture of a tree: "name" for files, "name/" with children for folders.
type Outline = string | [string, Outline[]];
const outline = (nodes: TreeNode[]): Outline[] =>
  nodes.map((node) => (node.kind === 'file' ? node.name : [`${node.name}/`, outline(node.children ?? [])]));

function allNodes(nodes: TreeNode[]): TreeNode[] {
  return nodes.flatMap((node) => [node, ...allNodes(node.children ?? [])]);
}

describe('buildTree', () => {
  it.each<[string, string[], string[], Outline[]]>([
    ['nothing', [], [], []],
    [
      'folders first, then files, each sorted',
      ['b.ts', 'src/z.ts', 'src/a.ts', 'untitled:2'],
      ['lib', 'src/util'],
      [['lib/', []], ['src/', [['util/', []], 'a.ts', 'z.ts']], 'b.ts', 'untitled-2'],
    ],
    ['a folder path of slashes only is skipped', [], ['//', '/'], []],
    ['empty segments of folder paths are dropped', [], ['/a//b/'], [['a/', [['b/', []]]]]],
    ['a backslash does not separate', ['a\\b.ts'], ['x\\y'], [['x\\y/', []], 'a\\b.ts']],
    ['a file inside a created-style folder', ['x/untitled-1'], [], [['x/', ['untitled-1']]]],
    ['a file and a folder of the same name', ['a/b'], ['a/b'], [['a/', [['b/', []], 'b']]]],
    ['a folder shared by a folder path and a file', ['src/a.ts'], ['src'], [['src/', ['a.ts']]]],
  ])('%s', (_name, files, folders, want) => {
    expect(outline(buildTree(files, folders))).toEqual(want);
  });

  it('gives every node the path from the root and files no language', () => {
    const nodes = allNodes(buildTree(['src/util/a.ts', 'untitled:1'], ['src/util/deep']));
    expect(nodes.map(({ kind, path }) => `${kind} ${path}`)).toEqual([
      'dir src',
      'dir src/util',
      'dir src/util/deep',
      'file src/util/a.ts',
      'file untitled:1',
    ]);
    expect(nodes.filter((node) => node.kind === 'file').every((node) => !('language' in node) && !node.children)).toBe(true);
    expect(nodes.filter((node) => node.kind === 'dir').every((node) => Array.isArray(node.children))).toBe(true);
  });

  it('keeps every absolute path reachable under folders named by their prefixes', () => {
    const files = ['/home/me/a.ts', '/home/me/b.ts', '/etc/x.conf', '/top.txt', 'home/me/a.ts'];
    const nodes = allNodes(buildTree(files, []));
    const fileNodes = nodes.filter((node) => node.kind === 'file');
    expect(fileNodes.map((node) => node.path).sort()).toEqual([...files].sort());
    // A folder action on a folder's path must reach exactly the files shown below it.
    for (const folder of nodes.filter((node) => node.kind === 'dir')) {
      const below = allNodes(folder.children ?? []).filter((node) => node.kind === 'file').map((node) => node.path);
      expect(below.sort()).toEqual(files.filter((path) => path.startsWith(`${folder.path}/`)).sort());
    }
  });
});
