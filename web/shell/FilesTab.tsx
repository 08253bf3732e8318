// The phone's file list: recently opened files, what the workspace holds, and the sample project.
import type { ComponentChildren } from 'preact';
import { relativeTime } from '../vcs/localStore';
import { getDemoTree } from './demo';
import { NewFolderIcon } from './explorer/NewFolderIcon';
import { MobileFileRow } from './MobileFileRow';
import { MobileSectionHeading } from './MobileSectionHeading';
import { MobileTreeRow } from './MobileTreeRow';
import { askNewFolder } from './newFolderPrompt';
import { openTree } from './openTree';
import { displayName, type TreeNode } from './paths';
import { NewFileIcon } from './phoneIcons';
import { newUntitledFile, recentFiles } from './store';

const SAMPLE_NAME = 'tovren-core';
const ROW_INDENT = 16;

const nodeKey = (node: TreeNode) => `${node.kind}:${node.path}`;

function HeaderButton({ label, onClick, children }: { label: string; onClick: () => void; children: ComponentChildren }) {
  return (
    <button type="button" class="tv-files-button" title={label} aria-label={label} onClick={onClick}>
      {children}
    </button>
  );
}

function RecentSection() {
  const recent = recentFiles.value;
  if (recent.length === 0) return null;
  return (
    <section aria-label="Recent">
      <MobileSectionHeading text="RECENT" />
      {recent.map((entry) => (
        <MobileFileRow
          key={entry.path}
          path={entry.path}
          name={displayName(entry.path)}
          indent={ROW_INDENT}
          barWhenActive
          trailing={<span class="tv-phone-row-age">{relativeTime(entry.ts)}</span>}
        />
      ))}
    </section>
  );
}

function OpenSection() {
  const tree = openTree.value;
  if (tree.length === 0) return null;
  return (
    <section aria-label="Open">
      <MobileSectionHeading text="OPEN" />
      {tree.map((node) => (
        <MobileTreeRow key={nodeKey(node)} node={node} depth={0} />
      ))}
    </section>
  );
}

// The sample tree as it is defined: the explorer's deletions and renames do not show here.
function SampleSection() {
  const sample = getDemoTree();
  return (
    <section aria-label="Sample project">
      <MobileSectionHeading text={(sample.name || SAMPLE_NAME).toUpperCase()} />
      {sample.children?.map((node) => <MobileTreeRow key={nodeKey(node)} node={node} depth={0} />)}
    </section>
  );
}

export function FilesTab() {
  return (
    <div class="tv-files">
      <header class="tv-files-head">
        <h1 class="tv-files-title">Files</h1>
        <HeaderButton label="New folder" onClick={() => void askNewFolder()}>
          <NewFolderIcon size={22} />
        </HeaderButton>
        <HeaderButton label="New file" onClick={() => void newUntitledFile()}>
          <NewFileIcon size={22} />
        </HeaderButton>
      </header>
      <RecentSection />
      <OpenSection />
      <SampleSection />
      <div class="tv-files-end" />
    </div>
  );
}
