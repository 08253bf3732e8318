// The head of each storage card in the Sync panel: monogram, name and a status line.
import type { ComponentChildren } from 'preact';

export function SyncCardHeader({
  monogram,
  name,
  status,
  tone,
}: {
  monogram: string;
  name: string;
  status: ComponentChildren;
  /** The status line's colour; dim when left out. */
  tone?: 'accent' | 'removal';
}) {
  return (
    <div class="tv-sync-card-head">
      <div class="tv-sync-monogram" aria-hidden="true">
        {monogram}
      </div>
      <div>
        <div class="tv-sync-card-name">{name}</div>
        <div class={`tv-sync-card-status${tone ? ` tv-sync-${tone}` : ''}`}>{status}</div>
      </div>
    </div>
  );
}
