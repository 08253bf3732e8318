// The built-in sample project "tovren-core": its texts and tree live only in memory, and the
// user's deletions and renames of it live in the store until the page reloads.
import { demoFiles } from './demoTexts';
import { getDemoTree, shownSamplePath } from './demoTree';
import { baseName, type TreeNode } from './paths';
import { demoDeletions, demoRenames, getBuffer } from './store';

export { getDemoTree };

// A sample text wins over an edited buffer of the same path.
export function demoContent(path: string): string {
  return demoFiles.get(path) ?? getBuffer(path) ?? '';
}

const CLOUD_LANGUAGES: ReadonlyMap<string, string> = new Map([
  ['ts', 'typescript'],
  ['tsx', 'typescript'],
  ['js', 'javascript'],
  ['jsx', 'javascript'],
  ['json', 'json'],
  ['md', 'markdown'],
  ['css', 'css'],
  ['html', 'html'],
]);

// Looked up as written: an upper-case extension, or a path without a dot, is "text".
export function cloudLanguageOf(path: string): string {
  return CLOUD_LANGUAGES.get(path.slice(path.lastIndexOf('.') + 1)) ?? 'text';
}

export function applyDemoEdits(node: TreeNode): TreeNode | null {
  if (node.children) {
    const children = node.children.map(applyDemoEdits).filter((child) => child !== null);
    return { ...node, children };
  }
  const shown = shownSamplePath(node.path, demoDeletions.value, demoRenames.value);
  if (shown === null) return null;
  return shown === node.path ? { ...node } : { ...node, path: shown, name: baseName(shown) };
}
