// A node of the sample project's tree; its deletions and renames last until the page reloads.
import { CloseIcon } from '../icons';
import type { TreeNode } from '../paths';
import { renameSampleFile } from '../renameFile';
import { confirmDeleteSampleFile } from './deleteQuestions';
import { TreeNodeRow, type TreeActions } from './TreeNodeRow';

const demoTreeActions: TreeActions = {
  rename: (node, newPath) => renameSampleFile(node.path, newPath),
  fileButtons: (node) => [
    { title: 'Delete', face: <CloseIcon size={12} />, action: () => void confirmDeleteSampleFile(node.path, node.name) },
  ],
  folderButtons: () => [],
};

export function DemoTreeRow({ node, depth }: { node: TreeNode; depth: number }) {
  return <TreeNodeRow node={node} depth={depth} actions={demoTreeActions} />;
}
