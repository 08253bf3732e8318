// The popover over the editor that lists the active file's saved versions with what each one
// changed, finds the versions that contain a text, restores one or clears the file's history.
import { useMemo, useState } from 'preact/hooks';
import type { LanguageId } from '../editor/languages';
import { clearVersions, listVersions, relativeTime, type VersionSnapshot } from './localStore';
import { summarizeVersion, versionsMatching } from './versionSummary';
import './versionHistory.css';

export interface VersionHistoryProps {
  path: string;
  lang: LanguageId;
  onRestore: (text: string) => void;
  onClose: () => void;
}

interface ShownHistory {
  path: string;
  /** Newest first. */
  versions: VersionSnapshot[];
}

function summaries(versions: VersionSnapshot[], lang: LanguageId): string[] {
  return versions.map((version, index) => summarizeVersion(versions[index + 1] ?? null, version, lang));
}

export default function VersionHistory({ path, lang, onRestore, onClose }: VersionHistoryProps) {
  const [history, setHistory] = useState<ShownHistory>(() => ({ path, versions: listVersions(path) }));
  const [search, setSearch] = useState('');
  // A new path is read during the same render, so a click never acts on the previous file.
  let shown = history;
  if (history.path !== path) {
    shown = { path, versions: listVersions(path) };
    setHistory(shown);
  }
  const { versions } = shown;
  const texts = useMemo(() => summaries(versions, lang), [versions, lang]);
  const matching = useMemo(() => versionsMatching(versions, search), [versions, search]);
  const query = search.trim();

  const clear = () => {
    clearVersions(shown.path);
    setHistory({ path: shown.path, versions: [] });
    setSearch('');
  };

  return (
    <div role="dialog" aria-label="Version history" class="tv-history">
      <div class="tv-history-head">
        <span class="tv-history-title">VERSION HISTORY</span>
        <button type="button" class="tv-history-close" title="Close" aria-label="Close" onClick={onClose}>
          ✕
        </button>
      </div>
      {versions.length > 0 && (
        <div class="tv-history-search">
          <input
            type="text"
            class="mono"
            placeholder="Jump to when… (a symbol or text)"
            value={search}
            onInput={(event) => setSearch(event.currentTarget.value)}
          />
          {query && (
            <div class="tv-history-found">
              {matching.size} version{matching.size === 1 ? '' : 's'} contain “{query}”
            </div>
          )}
        </div>
      )}
      <div class="tv-history-list">
        {versions.length === 0 ? (
          <p class="tv-history-empty">No saved versions yet.</p>
        ) : (
          versions.map((version, index) => {
            const state = !query ? '' : matching.has(index) ? ' tv-history-match' : ' tv-history-miss';
            return (
              <div key={index} class={`tv-history-row mono${state}`}>
                <div class="tv-history-text">
                  <div class="tv-history-age">{relativeTime(version.ts)}</div>
                  <div class="tv-history-summary" title={texts[index]}>
                    {texts[index]}
                  </div>
                </div>
                <button type="button" class="tv-history-restore" title="Restore this version" onClick={() => onRestore(version.content)}>
                  Restore
                </button>
              </div>
            );
          })
        )}
      </div>
      <button
        type="button"
        class={`tv-history-clear${versions.length === 0 ? ' tv-history-clear-empty' : ''}`}
        title="Clear all saved versions for this file"
        onClick={clear}
      >
        Clear history
      </button>
    </div>
  );
}
