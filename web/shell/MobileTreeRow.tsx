// A node of a phone file tree and, while it is expanded, its children. Folders start expanded.
import { useState } from 'preact/hooks';
import { ChevronIcon } from './icons';
import { MobileFileRow } from './MobileFileRow';
import type { TreeNode } from './paths';
import { FolderIcon } from './phoneIcons';

const BASE_INDENT = 16;
const DEPTH_INDENT = 18;
const FILE_EXTRA_INDENT = 22;

export function MobileTreeRow({ node, depth }: { node: TreeNode; depth: number }) {
  const [expanded, setExpanded] = useState(true);
  const indent = BASE_INDENT + DEPTH_INDENT * depth;
  if (node.kind === 'file') return <MobileFileRow path={node.path} name={node.name} indent={indent + FILE_EXTRA_INDENT} />;
  return (
    <>
      <button
        type="button"
        class="tv-phone-row mono"
        style={{ paddingLeft: `${indent}px` }}
        aria-expanded={expanded}
        onClick={() => setExpanded(!expanded)}
      >
        <ChevronIcon size={14} class={`tv-phone-row-chevron${expanded ? ' tv-phone-row-open' : ''}`} />
        <FolderIcon size={18} class="tv-phone-row-folder" />
        <span class="tv-phone-row-name">{node.name}</span>
      </button>
      {expanded &&
        node.children?.map((child) => <MobileTreeRow key={`${child.kind}:${child.path}`} node={child} depth={depth + 1} />)}
    </>
  );
}
