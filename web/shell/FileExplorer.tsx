// The side panel beside the editor: what the workspace holds (OPEN), the opened folder's files,
// and the sample project. Renames and new folders live in the workspace only.
import { useState } from 'preact/hooks';
import { applyDemoEdits, getDemoTree } from './demo';
import { DemoTreeRow } from './explorer/DemoTreeRow';
import { FolderEntryRow } from './explorer/FolderEntryRow';
import { InlineNameInput } from './explorer/InlineNameInput';
import { NewFolderIcon } from './explorer/NewFolderIcon';
import { OpenTreeRow } from './explorer/OpenTreeRow';
import './explorer/explorer.css';
import { ChevronIcon, CloseIcon, FileIcon } from './icons';
import { pickAndOpenFile, pickAndOpenFolder } from './pickAndOpen';
import { openTree } from './openTree';
import type { TreeNode } from './paths';
import { closeFolder, createFolder, newUntitledFile, openedFolder, toggleSidebar } from './store';

const nodeKey = (node: TreeNode) => `${node.kind}:${node.path}`;

function HeaderButton({ title, onClick, children }: { title: string; onClick: () => void; children: preact.ComponentChildren }) {
  return (
    <button type="button" class="tv-explorer-button" title={title} aria-label={title} onClick={onClick}>
      {children}
    </button>
  );
}

function OpenedFolderSection() {
  const folder = openedFolder.value;
  if (!folder) return null;
  return (
    <section aria-label="Opened folder">
      <div class="tv-explorer-heading tv-folder-heading">
        <span class="tv-folder-name">{folder.name.toUpperCase()}</span>
        <button type="button" class="tv-row-button tv-folder-close" title="Close folder" aria-label="Close folder" onClick={closeFolder}>
          <CloseIcon size={13} />
        </button>
      </div>
      {folder.entries.length === 0 ? (
        <div class="tv-explorer-empty">(empty)</div>
      ) : (
        folder.entries.map((entry) => <FolderEntryRow key={entry.path} entry={entry} />)
      )}
    </section>
  );
}

export function FileExplorer() {
  const [namingFolder, setNamingFolder] = useState(false);
  const open = openTree.value;
  const sampleRoot = applyDemoEdits(getDemoTree()) as TreeNode;
  const showOpen = open.length > 0 || namingFolder;
  return (
    <aside class="tv-explorer" aria-label="Explorer">
      <div class="tv-explorer-head">
        <span class="tv-explorer-title">{getDemoTree().name.toUpperCase()}</span>
        <span class="tv-explorer-buttons">
          <HeaderButton title="New file (⌘N)" onClick={() => void newUntitledFile()}>
            +
          </HeaderButton>
          <HeaderButton title="New folder" onClick={() => setNamingFolder(true)}>
            <NewFolderIcon size={14} />
          </HeaderButton>
          <HeaderButton title="Open file (⌘O)" onClick={() => void pickAndOpenFile()}>
            <FileIcon size={14} />
          </HeaderButton>
          <HeaderButton title="Open folder" onClick={() => void pickAndOpenFolder()}>
            ▤
          </HeaderButton>
          <HeaderButton title="Collapse" onClick={toggleSidebar}>
            <ChevronIcon size={15} class="tv-chevron-left" />
          </HeaderButton>
        </span>
      </div>
      <div class="tv-explorer-body">
        {showOpen && (
          <section aria-label="Open">
            <div class="tv-explorer-heading">OPEN</div>
            {namingFolder && (
              <div class="tv-row tv-row-entry">
                <InlineNameInput
                  value=""
                  label="New folder name"
                  onEnd={() => setNamingFolder(false)}
                  onCommit={(text) => void createFolder(text)}
                />
              </div>
            )}
            {open.map((node) => (
              <OpenTreeRow key={nodeKey(node)} node={node} depth={0} />
            ))}
          </section>
        )}
        <OpenedFolderSection />
        <section aria-label="Sample project">
          {sampleRoot.children?.map((node) => <DemoTreeRow key={nodeKey(node)} node={node} depth={0} />)}
        </section>
      </div>
    </aside>
  );
}
