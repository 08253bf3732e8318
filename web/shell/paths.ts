// Workspace paths and explorer trees. Only "/" separates segments here: a Windows path with "\"
// is a single segment.
import type { LanguageId } from '../editor/languages';

export interface TreeNode {
  name: string;
  path: string;
  kind: 'dir' | 'file';
  language?: LanguageId;
  children?: TreeNode[];
}

const UNTITLED = 'untitled:';

// The text after the last "/", or the whole path when it has none.
export function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

export function displayName(path: string): string {
  return path.startsWith(UNTITLED) ? `untitled-${path.slice(UNTITLED.length)}` : baseName(path);
}

/**
 * A file's path as it lies within `folder`, a folder's own path; the whole path for a file
 * outside it, or with no folder. A shell's folder may be a Windows one, which "\" separates.
 */
export function pathInFolder(path: string, folder: string | null): string {
  if (folder === null || !path.startsWith(folder) || !/^[\\/]./.test(path.slice(folder.length))) return path;
  return path.slice(folder.length + 1);
}

function reachFolder(root: TreeNode, segments: readonly string[]): TreeNode {
  let folder = root;
  let path = '';
  segments.forEach((segment, i) => {
    path = i === 0 ? segment : `${path}/${segment}`;
    const siblings = folder.children as TreeNode[];
    let next = siblings.find((child) => child.kind === 'dir' && child.name === segment);
    if (!next) {
      next = { name: segment, path, kind: 'dir', children: [] };
      siblings.push(next);
    }
    folder = next;
  });
  return folder;
}

function sortTree(nodes: TreeNode[]): TreeNode[] {
  nodes.sort((a, b) => (a.kind === b.kind ? a.name.localeCompare(b.name) : a.kind === 'dir' ? -1 : 1));
  for (const node of nodes) if (node.children) sortTree(node.children);
  return nodes;
}

// Absolute paths ("/home/…") keep their empty first segment, so their folders carry the same
// prefixes as the files below them ("/home", "/home/me"), which folder actions match against.
export function buildTree(filePaths: Iterable<string>, folderPaths: Iterable<string>): TreeNode[] {
  const root: TreeNode = { name: '', path: '', kind: 'dir', children: [] };
  for (const folderPath of folderPaths) {
    const segments = folderPath.split('/').filter((segment) => segment !== '');
    if (segments.length > 0) reachFolder(root, segments);
  }
  for (const path of filePaths) {
    const slash = path.lastIndexOf('/');
    const parent = slash < 0 ? root : reachFolder(root, path.slice(0, slash).split('/'));
    (parent.children as TreeNode[]).push({ name: displayName(path), path, kind: 'file' });
  }
  return sortTree(root.children as TreeNode[]);
}

const MARKDOWN_PATH = /\.(md|markdown|mdx)$/i;

/** A markdown file by its name, in any letter case. */
export function isMarkdownPath(path: string): boolean {
  return MARKDOWN_PATH.test(path);
}
