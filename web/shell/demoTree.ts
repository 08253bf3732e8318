// The tree of the sample project "tovren-core", and where each of its files shows once the
// user's deletions and renames of it apply.
import type { LanguageId } from '../editor/languages';
import { baseName, type TreeNode } from './paths';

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

function filePaths(node: TreeNode): string[] {
  return node.children ? node.children.flatMap(filePaths) : [node.path];
}

/** The path of every file of the sample tree, as the sample project has it. */
export const demoFilePaths: readonly string[] = Object.freeze(filePaths(demoTree));

export function getDemoTree(): TreeNode {
  return demoTree;
}

/** Where a sample file shows in the explorer, or null when it was deleted under either path. */
export function shownSamplePath(
  samplePath: string,
  deletions: ReadonlySet<string>,
  renames: ReadonlyMap<string, string>,
): string | null {
  const renamed = renames.get(samplePath);
  if (deletions.has(samplePath) || (renamed !== undefined && deletions.has(renamed))) return null;
  return renamed ?? samplePath;
}
