// The Changes view's bottom line: branch, how many files changed, totals and the source in use.
import type { DiffSource } from './changeRows';
import { Totals } from './Totals';

interface Props {
  mode: DiffSource;
  branch: string;
  ahead: number;
  behind: number;
  files: number;
  added: number;
  removed: number;
}

export function DiffFooter({ mode, branch, ahead, behind, files, added, removed }: Props) {
  return (
    <footer class="tv-diff-footer">
      <span>
        <span class="tv-accent">⎇</span> {branch}
        {ahead > 0 && ` ↑${ahead}`}
        {behind > 0 && ` ↓${behind}`}
      </span>
      <span>
        {files} {files === 1 ? 'file' : 'files'} changed
      </span>
      <Totals added={added} removed={removed} />
      <span class="tv-diff-source">
        {mode === 'git' ? (
          <>
            <span class="tv-accent">⎇</span> Real git
          </>
        ) : (
          <>
            <span class="tv-accent">✓</span> Local history
          </>
        )}
      </span>
    </footer>
  );
}
