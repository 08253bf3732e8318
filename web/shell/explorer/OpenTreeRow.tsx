// A node of the OPEN tree: what the workspace holds text for, and the folders made here.
import { CloseIcon } from '../icons';
import type { TreeNode } from '../paths';
import { renameOpenFile } from '../renameFile';
import { newUntitledFile } from '../store';
import { confirmDeleteFolder, confirmDeletePath } from './deleteQuestions';
import { TreeNodeRow, type TreeActions } from './TreeNodeRow';

const openTreeActions: TreeActions = {
  rename: (node, newPath) => renameOpenFile(node.path, newPath),
  fileButtons: (node) => [{ title: 'Delete', face: <CloseIcon size={12} />, action: () => void confirmDeletePath(node.path) }],
  folderButtons: (node) => [
    { title: 'New file in folder', face: '+', action: () => void newUntitledFile(node.path) },
    { title: 'Delete folder', face: <CloseIcon size={12} />, action: () => void confirmDeleteFolder(node.path, node.name) },
  ],
  // The folder above an absolute path's first segment: the file-system root.
  folderLabel: (node) => node.name || '/',
};

export function OpenTreeRow({ node, depth }: { node: TreeNode; depth: number }) {
  return <TreeNodeRow node={node} depth={depth} actions={openTreeActions} />;
}
