// The Sync panel's switch of the automatic push after saves.
import { autoSync, setAutoSync } from '../shell/store';
import { githubReady } from './github';

export function AutoSyncSwitch() {
  const on = autoSync.value;
  const title = githubReady()
    ? 'When on, edits auto-push to GitHub (debounced). Tovren DB autosave is always on.'
    : 'Connect GitHub and choose a repo to enable auto-push on save.';
  return (
    <label class="tv-sync-switch" title={title}>
      <span>Auto-sync on save</span>
      <button type="button" role="switch" aria-checked={on} class="tv-sync-switch-track" onClick={() => setAutoSync(!on)}>
        <span class="tv-sync-switch-knob" />
      </button>
    </label>
  );
}
