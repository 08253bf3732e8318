// A node of the sample project's tree; its deletions and renames last until the page reloads.
import { useState } from 'preact/hooks';
import { CloseIcon } from '../icons';
import type { TreeNode } from '../paths';
import { renameSampleFile } from '../renameFile';
import { activePath, openPath } from '../store';
import { confirmDeleteSampleFile } from './deleteQuestions';
import { ExplorerRow } from './ExplorerRow';

export function DemoTreeRow({ node, depth }: { node: TreeNode; depth: number }) {
  const [expanded, setExpanded] = useState(true);
  if (node.kind === 'file') {
    return (
      <ExplorerRow
        path={node.path}
        label={node.name}
        depth={depth}
        active={node.path === activePath.value}
        onClick={() => openPath(node.path)}
        onRename={(newPath) => renameSampleFile(node.path, newPath)}
        buttons={[
          {
            title: 'Delete',
            face: <CloseIcon size={12} />,
            action: () => void confirmDeleteSampleFile(node.path, node.name),
          },
        ]}
      />
    );
  }
  return (
    <>
      <ExplorerRow
        path={node.path}
        label={node.name}
        depth={depth}
        expanded={expanded}
        active={false}
        onClick={() => setExpanded(!expanded)}
        buttons={[]}
      />
      {expanded && node.children?.map((child) => <DemoTreeRow key={`${child.kind}:${child.path}`} node={child} depth={depth + 1} />)}
    </>
  );
}
