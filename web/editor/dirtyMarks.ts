// The unsaved mark of a file: its place in `dirtyPaths` and the `dirty` flag of its tab, kept
// together. Each change replaces the set and the tab list, so their readers re-render.
import { batch } from '@preact/signals';
import { dirtyPaths, openTabs } from '../shell/store';

function setTabDirty(path: string, dirty: boolean): void {
  if (!openTabs.peek().some((tab) => tab.path === path && tab.dirty !== dirty)) return;
  openTabs.value = openTabs.peek().map((tab) => (tab.path === path ? { ...tab, dirty } : tab));
}

/** Set by the first edit after a save; later edits find it set and change nothing. */
export function markDirty(path: string): void {
  if (dirtyPaths.peek().has(path)) return;
  batch(() => {
    dirtyPaths.value = new Set(dirtyPaths.peek()).add(path);
    setTabDirty(path, true);
  });
}

/** Cleared by an explicit save only. */
export function markClean(path: string): void {
  batch(() => {
    if (dirtyPaths.peek().has(path)) {
      const next = new Set(dirtyPaths.peek());
      next.delete(path);
      dirtyPaths.value = next;
    }
    setTabDirty(path, false);
  });
}
