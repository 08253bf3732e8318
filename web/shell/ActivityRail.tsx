// The narrow bar at the left edge of the window: the editor with its explorer, search, the
// Changes view and the Sync panel, and at the foot the settings drawer.
import { showEditorSearch } from '../editor/showEditorSearch';
import { BranchIcon, CloudIcon, FileIcon, GearIcon, SearchIcon } from './icons';
import { RailItem } from './RailItem';
import {
  activeView,
  dirtyPaths,
  refreshGitStatus,
  setView,
  settingsOpen,
  sidebarOpen,
  toggleSidebar,
} from './store';
import './activityRail.css';

const ICON_SIZE = 19;

function showFiles(): void {
  if (activeView.peek() !== 'editor') {
    setView('editor');
    sidebarOpen.value = true;
  } else {
    toggleSidebar();
  }
}

function showChanges(): void {
  setView('diff');
  void refreshGitStatus();
}

export function ActivityRail() {
  const view = activeView.value;
  const unsaved = dirtyPaths.value.size;
  return (
    <nav class="tv-rail" aria-label="Activity">
      <RailItem id="files" icon={<FileIcon size={ICON_SIZE} />} active={view === 'editor'} onClick={showFiles} />
      <RailItem id="search" icon={<SearchIcon size={ICON_SIZE} />} active={false} onClick={showEditorSearch} />
      <RailItem
        id="scm"
        icon={<BranchIcon size={ICON_SIZE} />}
        badge={unsaved > 0 ? String(unsaved) : undefined}
        active={view === 'diff'}
        onClick={showChanges}
      />
      <RailItem id="cloud" icon={<CloudIcon size={ICON_SIZE} />} active={view === 'devices'} onClick={() => setView('devices')} />
      <div class="tv-rail-gap" />
      <RailItem
        id="settings"
        icon={<GearIcon size={ICON_SIZE} />}
        active={settingsOpen.value}
        onClick={() => (settingsOpen.value = !settingsOpen.peek())}
      />
    </nav>
  );
}
