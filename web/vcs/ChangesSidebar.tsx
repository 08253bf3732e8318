// The Changes view's file list: totals, branch or local-history note, the rows and the commit box.
import type { GitStatus } from './git';
import { STATUS_COLORS, totals, type ChangeRow, type DiffSource } from './changeRows';
import { CommitBox } from './CommitBox';
import { Totals } from './Totals';

interface Props {
  mode: DiffSource;
  status: GitStatus | null;
  rows: readonly ChangeRow[];
  selected: string | null;
  onSelect: (path: string) => void;
}

function BranchLine({ status }: { status: GitStatus }) {
  return (
    <div class="tv-changes-branch">
      <span class="tv-accent">⎇</span> {status.branch}
      {status.ahead > 0 && <span> ↑{status.ahead}</span>}
      {status.behind > 0 && <span> ↓{status.behind}</span>}
    </div>
  );
}

function Row({ row, selected, onSelect }: { row: ChangeRow; selected: boolean; onSelect: (path: string) => void }) {
  return (
    <div class={`tv-change-row${selected ? ' tv-change-selected' : ''}`} onClick={() => onSelect(row.path)}>
      <span class="tv-change-label" title={row.path}>
        {row.label}
      </span>
      {row.staged && (
        <span class="tv-change-staged" title="staged">
          ●
        </span>
      )}
      <span class="tv-change-status" style={{ color: STATUS_COLORS[row.status] ?? 'var(--text)' }}>
        {row.status}
      </span>
      {row.added > 0 && <span class="tv-add">+{row.added}</span>}
      {row.removed > 0 && <span class="tv-del">−{row.removed}</span>}
    </div>
  );
}

export function ChangesSidebar({ mode, status, rows, selected, onSelect }: Props) {
  const git = mode === 'git';
  return (
    <aside class="tv-changes-sidebar">
      <div class="tv-changes-title">
        <h2>{git ? 'SOURCE CONTROL' : 'CLOUD HISTORY'}</h2>
        <Totals {...totals(rows)} />
      </div>
      {git && status ? (
        <BranchLine status={status} />
      ) : (
        <div class="tv-changes-note">current vs last saved · real git in the desktop app</div>
      )}
      <div class="tv-changes-count">CHANGES · {rows.length}</div>
      <div class="tv-change-rows">
        {rows.length === 0 ? (
          <div class="tv-changes-empty">{git ? 'No changes — working tree clean.' : 'No local history yet.'}</div>
        ) : (
          rows.map((row) => <Row key={row.path} row={row} selected={row.path === selected} onSelect={onSelect} />)
        )}
      </div>
      {git ? (
        <CommitBox />
      ) : (
        <div class="tv-changes-cloud">
          <div>Cloud history · last saved snapshots</div>
          <div>→ GitHub · iCloud · Drive</div>
        </div>
      )}
    </aside>
  );
}
