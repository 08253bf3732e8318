// A node of an explorer tree and, while it is expanded, its children. What the rows of a tree do
// is given by the tree; the look and the expanding are the same in every tree.
import { useState } from 'preact/hooks';
import type { TreeNode } from '../paths';
import { activePath, buffers, openPath, openTabs } from '../store';
import { ExplorerRow, type RowButton } from './ExplorerRow';

export interface TreeActions {
  rename: (node: TreeNode, newPath: string) => void;
  fileButtons: (node: TreeNode) => RowButton[];
  folderButtons: (node: TreeNode) => RowButton[];
  /** The text of a folder row. */
  folderLabel?: (node: TreeNode) => string;
}

/** The workspace has the file open: with text of its own (every file of the OPEN tree) or a tab. */
const isOpen = (path: string) => buffers.peek().has(path) || openTabs.peek().some((tab) => tab.path === path);

export function TreeNodeRow({ node, depth, actions }: { node: TreeNode; depth: number; actions: TreeActions }) {
  const [expanded, setExpanded] = useState(true);
  if (node.kind === 'file') {
    return (
      <ExplorerRow
        path={node.path}
        label={node.name}
        depth={depth}
        active={node.path === activePath.value}
        open={async () => {
          openPath(node.path);
          return node.path;
        }}
        isOpen={() => isOpen(node.path)}
        onRename={(newPath) => actions.rename(node, newPath)}
        buttons={actions.fileButtons(node)}
      />
    );
  }
  return (
    <>
      <ExplorerRow
        path={node.path}
        label={actions.folderLabel?.(node) ?? node.name}
        depth={depth}
        expanded={expanded}
        active={false}
        onClick={() => setExpanded(!expanded)}
        buttons={actions.folderButtons(node)}
      />
      {expanded &&
        node.children?.map((child) => (
          <TreeNodeRow key={`${child.kind}:${child.path}`} node={child} depth={depth + 1} actions={actions} />
        ))}
    </>
  );
}
