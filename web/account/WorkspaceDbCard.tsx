// The card of the service's workspace store. The age of the last local save moves on by itself;
// while the newest cloud save of any file failed, the card says where the text really is.
import { useEffect, useState } from 'preact/hooks';
import { readLastSynced } from '../vcs/localStore';
import { cloudSaveFailed } from './cloudFiles';
import { SyncCardHeader } from './SyncCardHeader';
import { formatSyncAge } from './syncAge';

export const DB_CARD_REDRAW_MS = 30_000;

function savedStatus(): string {
  if (cloudSaveFailed.value) return '✕ saved on this device only';
  const time = readLastSynced();
  return time === null ? '✓ synced' : `✓ synced · ${formatSyncAge(time)}`;
}

export function WorkspaceDbCard() {
  const [, setTick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setTick((tick) => tick + 1), DB_CARD_REDRAW_MS);
    return () => clearInterval(timer);
  }, []);
  return (
    <div class="tv-sync-card">
      <SyncCardHeader
        monogram="DB"
        name="Tovren DB"
        status={savedStatus()}
        tone={cloudSaveFailed.value ? 'removal' : 'accent'}
      />
      <p class="tv-sync-card-text">
        Always-on default. Every edit autosaves to your private Tovren workspace — no setup, works offline first.
      </p>
    </div>
  );
}
