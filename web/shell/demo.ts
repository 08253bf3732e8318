// The built-in sample project "tovren-core": its texts and tree live only in memory, and the
// user's deletions and renames of it live in the store until the page reloads.
import type { LanguageId } from '../editor/languages';
import { demoFiles } from './demoTexts';
import { baseName, type TreeNode } from './paths';
import { demoDeletions, demoRenames, getBuffer } from './store';

// Shared by every caller, so it is frozen all the way down.
function frozen(node: TreeNode): TreeNode {
  if (node.children) Object.freeze(node.children);
  return Object.freeze(node);
}

const file = (path: string, language: LanguageId): TreeNode =>
  frozen({ name: baseName(path), path, kind: 'file', language });

const dir = (path: string, children: TreeNode[]): TreeNode =>
  frozen({ name: baseName(path), path, kind: 'dir', children });

const demoTree: TreeNode = frozen({
  name: 'tovren-core',
  path: '',
  kind: 'dir',
  children: [
    dir('src', [
      file('src/model.ts', 'typescript'),
      file('src/editor.ts', 'typescript'),
      file('src/predict.ts', 'typescript'),
      file('src/cloud.ts', 'typescript'),
      dir('src/components', [file('src/components/Toolbar.tsx', 'typescript')]),
    ]),
    dir('tests', [file('tests/predict.test.ts', 'typescript')]),
    dir('docs', [file('docs/README.md', 'markdown')]),
    file('package.json', 'json'),
    file('tsconfig.json', 'json'),
  ],
});

export function getDemoTree(): TreeNode {
  return demoTree;
}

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
  const deleted = demoDeletions.value;
  const renamed = demoRenames.value.get(node.path);
  if (deleted.has(node.path) || (renamed !== undefined && deleted.has(renamed))) return null;
  return renamed === undefined ? { ...node } : { ...node, path: renamed, name: baseName(renamed) };
}
