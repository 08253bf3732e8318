// The thirteen commands of the command palette, in the order it lists them, and its filter.
import { githubReady, pullFromGitHub, pushToGitHub } from '../account/github';
import { PULL_QUESTION } from '../account/githubQuestions';
import { saveActiveFile } from '../editor/activeFileSave';
import { showEditorSearch } from '../editor/showEditorSearch';
import { askConfirm } from './askConfirm';
import { pickAndOpenFile, pickAndOpenFolder } from './pickAndOpen';
import {
  autoSync,
  newUntitledFile,
  setAutoSync,
  setView,
  settingsOpen,
  versionHistoryRequest,
} from './store';

export interface PaletteCommand {
  id: string;
  glyph: string;
  label: string;
  group: 'File' | 'Sync commands' | 'Navigation';
  /** Started without waiting for it; a failure is dropped by the palette. */
  run: () => unknown;
}

/**
 * The palette's Save and Save As are the editor's explicit save: the text is the mounted editor's,
 * as with Mod-S, since the buffer lags the last keystrokes by up to the save delay.
 */
export function paletteSave(as: boolean): Promise<void> {
  return saveActiveFile(as);
}

/** Until a repository is chosen, the sync commands show the Sync panel instead. */
function withGitHub(action: () => Promise<unknown>): () => Promise<unknown> | void {
  return () => (githubReady() ? action() : setView('devices'));
}

async function askAndPull(): Promise<void> {
  if (await askConfirm(PULL_QUESTION)) await pullFromGitHub();
}

export const paletteCommands: readonly PaletteCommand[] = [
  { id: 'new-file', glyph: '+', label: 'New File', group: 'File', run: () => newUntitledFile() },
  { id: 'open-file', glyph: '⌂', label: 'Open File…', group: 'File', run: pickAndOpenFile },
  { id: 'open-folder', glyph: '▤', label: 'Open Folder…', group: 'File', run: pickAndOpenFolder },
  { id: 'save-file', glyph: '⌅', label: 'Save', group: 'File', run: () => paletteSave(false) },
  { id: 'save-file-as', glyph: '⇪', label: 'Save As…', group: 'File', run: () => paletteSave(true) },
  {
    id: 'version-history',
    glyph: '🕘',
    label: 'Version History',
    group: 'File',
    run: () => (versionHistoryRequest.value = true),
  },
  { id: 'push-github', glyph: '↑', label: 'Push to GitHub', group: 'Sync commands', run: withGitHub(pushToGitHub) },
  { id: 'pull-github', glyph: '↓', label: 'Pull from GitHub', group: 'Sync commands', run: withGitHub(askAndPull) },
  { id: 'configure', glyph: '⚙', label: 'Open Settings…', group: 'Sync commands', run: () => (settingsOpen.value = true) },
  {
    id: 'toggle-autosync',
    glyph: '↻',
    label: 'Toggle Auto-Sync on Save',
    group: 'Sync commands',
    run: () => setAutoSync(!autoSync.peek()),
  },
  { id: 'activity-log', glyph: '≡', label: 'View Activity Log', group: 'Sync commands', run: () => setView('devices') },
  { id: 'find', glyph: '⌕', label: 'Find / Replace', group: 'Navigation', run: showEditorSearch },
  { id: 'open-diff', glyph: '⎇', label: 'Compare Files (Diff)', group: 'Navigation', run: () => setView('diff') },
];

/** The commands whose label holds the trimmed query, any case, in table order; all for none. */
export function filterCommands(query: string): readonly PaletteCommand[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return paletteCommands;
  return paletteCommands.filter((command) => command.label.toLowerCase().includes(needle));
}
