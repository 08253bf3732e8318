// Where the version history of the active file opens. Versions are not kept yet, so it has none
// to list; it closes through its own button.
import type { LanguageId } from '../editor/languages';
import '../shell/placeholders.css';

export interface VersionHistoryProps {
  path: string;
  lang: LanguageId;
  onRestore: (text: string) => void;
  onClose: () => void;
}

export function VersionHistory({ onClose }: VersionHistoryProps) {
  return (
    <div role="dialog" aria-label="Version history" class="tv-history">
      <div class="tv-history-head">
        <span>Version history</span>
        <button type="button" class="tv-history-close" onClick={onClose}>
          Close
        </button>
      </div>
      <p class="tv-history-empty">No saved versions yet.</p>
    </div>
  );
}
