// The strip of open tabs above the editor.
import { CloseIcon } from '../shell/icons';
import { openOnPress } from '../shell/openOnPress';
import { displayName } from '../shell/paths';
import { activePath, dirtyPaths, openPath, openTabs, setActivePath, type OpenTab } from '../shell/store';

/**
 * Takes a tab off the strip; the last one never closes. The path's buffer, unsaved mark and record
 * stay, so reopening it shows the same text.
 */
export function closeTab(event: Event, tab: OpenTab): void {
  event.stopPropagation();
  const remaining = openTabs.peek().filter((other) => other.path !== tab.path);
  if (remaining.length === 0) return;
  openTabs.value = remaining;
  if (activePath.peek() === tab.path) setActivePath(remaining[remaining.length - 1].path);
}

function Tab({ tab, active, dirty }: { tab: OpenTab; active: boolean; dirty: boolean }) {
  const name = displayName(tab.path);
  return (
    <div
      role="tab"
      aria-selected={active}
      class={`tv-tab mono${active ? ' tv-tab-active' : ''}`}
      onMouseDown={(event) => openOnPress(event, tab.path, () => openPath(tab.path))}
      // A click from a script or an assistive tool comes without a press; after one it finds the file shown.
      onClick={() => openPath(tab.path)}
    >
      <span class="tv-tab-label">{name}</span>
      {dirty ? (
        <span class="tv-tab-dot" title="Unsaved changes" />
      ) : (
        <button type="button" class="tv-tab-close" title="Close" aria-label={`Close ${name}`} onClick={(e) => closeTab(e, tab)}>
          <CloseIcon size={14} />
        </button>
      )}
    </div>
  );
}

export function Tabs() {
  const active = activePath.value;
  const dirty = dirtyPaths.value;
  return (
    <div role="tablist" class="tv-tabs">
      {openTabs.value.map((tab) => (
        <Tab key={tab.path} tab={tab} active={tab.path === active} dirty={tab.dirty || dirty.has(tab.path)} />
      ))}
    </div>
  );
}
