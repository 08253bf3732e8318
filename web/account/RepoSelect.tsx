// The GitHub card's choice of repository. The current one keeps an option of its own while the
// list does not hold it, so the select never shows another repository than the target.
import type { GitHubRepo } from './github';

export interface RepoSelectProps {
  repos: readonly GitHubRepo[];
  /** owner "/" name of the target, or "" without one. */
  current: string;
  loading: boolean;
  disabled: boolean;
  onFocus: () => void;
  onChoose: (fullName: string) => void;
}

export function RepoSelect({ repos, current, loading, disabled, onFocus, onChoose }: RepoSelectProps) {
  const listed = repos.some((repo) => repo.fullName === current);
  return (
    <div class="tv-sync-select-wrap">
      <select
        class="tv-sync-select"
        aria-label="Repository"
        value={current}
        disabled={disabled}
        onFocus={onFocus}
        onChange={(event) => onChoose(event.currentTarget.value)}
      >
        {current === '' && (
          <option value="" disabled>
            {loading ? 'Loading repos…' : 'Choose a repository…'}
          </option>
        )}
        {current !== '' && !listed && <option value={current}>{current}</option>}
        {repos.map((repo) => (
          <option key={repo.fullName} value={repo.fullName}>
            {repo.fullName}
            {repo.private ? ' (private)' : ''}
          </option>
        ))}
      </select>
    </div>
  );
}
