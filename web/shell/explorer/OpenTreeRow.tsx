// A node of the OPEN tree: what the workspace holds text for, and the folders made here.
import { useState } from 'preact/hooks';
import { CloseIcon } from '../icons';
import type { TreeNode } from '../paths';
import { activePath, newUntitledFile, openPath, renamePath } from '../store';
import { confirmDeleteFolder, confirmDeletePath } from './deleteQuestions';
import { ExplorerRow } from './ExplorerRow';

export function OpenTreeRow({ node, depth }: { node: TreeNode; depth: number }) {
  const [expanded, setExpanded] = useState(true);
  if (node.kind === 'file') {
    return (
      <ExplorerRow
        path={node.path}
        label={node.name}
        depth={depth}
        active={node.path === activePath.value}
        onClick={() => openPath(node.path)}
        onRename={(newPath) => renamePath(node.path, newPath)}
        buttons={[{ title: 'Delete', face: <CloseIcon size={12} />, action: () => void confirmDeletePath(node.path) }]}
      />
    );
  }
  return (
    <>
      <ExplorerRow
        path={node.path}
        // The folder above an absolute path's first segment: the file-system root.
        label={node.name || '/'}
        depth={depth}
        expanded={expanded}
        active={false}
        onClick={() => setExpanded(!expanded)}
        buttons={[
          { title: 'New file in folder', face: '+', action: () => void newUntitledFile(node.path) },
          {
            title: 'Delete folder',
            face: <CloseIcon size={12} />,
            action: () => void confirmDeleteFolder(node.path, node.name),
          },
        ]}
      />
      {expanded && node.children?.map((child) => <OpenTreeRow key={`${child.kind}:${child.path}`} node={child} depth={depth + 1} />)}
    </>
  );
}
