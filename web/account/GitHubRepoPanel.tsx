// The GitHub card while connected: the target repository, a new one, push, pull and disconnect.
// Its state lasts while it is mounted; the GitHub requests themselves are the client's.
import { useEffect, useRef, useState } from 'preact/hooks';
import { askConfirm } from '../shell/askConfirm';
import {
  createGitHubRepo,
  disconnectGitHub,
  githubState,
  listGitHubRepos,
  pullFromGitHub,
  pushToGitHub,
  setGitHubRepo,
  type GitHubRepo,
  type GitHubRepoRef,
} from './github';
import { PULL_QUESTION } from './githubQuestions';
import { NewRepoForm } from './NewRepoForm';
import { RepoSelect } from './RepoSelect';
import { useRunningOperations } from './runningOperations';
import { SyncCardHeader } from './SyncCardHeader';
import { formatSyncAge } from './syncAge';

const fullNameOf = (repo: GitHubRepoRef | undefined) => (repo ? `${repo.owner}/${repo.name}` : '');

function pullTitle(current: string, justCreated: string | null): string {
  if (current !== '' && current === justCreated) return 'This new repo is empty — use Sync now to push your files first';
  return current ? "Replace workspace files with the repo's contents" : 'Choose a repo first';
}

export function GitHubRepoPanel() {
  const state = githubState.value;
  const current = fullNameOf(state.repo);
  const [repos, setRepos] = useState<GitHubRepo[] | null>(null);
  const [loading, setLoading] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [newName, setNewName] = useState('');
  const [isPrivate, setPrivate] = useState(true);
  const [justCreated, setJustCreated] = useState<string | null>(null);
  const { running, run } = useRunningOperations();
  // A held list, a failed one included, is never asked for again while the card is mounted.
  const listAsked = useRef(false);

  const loadRepos = async () => {
    if (listAsked.current) return;
    listAsked.current = true;
    setLoading(true);
    const listed = await listGitHubRepos();
    setRepos(listed);
    setLoading(false);
  };
  useEffect(() => void loadRepos(), []);

  const choose = async (fullName: string) => {
    const repo = repos?.find((entry) => entry.fullName === fullName);
    if (!repo) return;
    setMessage(null);
    const result = await run('repo', () => setGitHubRepo(repo.owner, repo.name, repo.defaultBranch));
    setMessage(result.ok ? `Target set to ${repo.fullName}` : (result.error ?? 'Could not set repo'));
  };

  const create = async () => {
    const name = newName.trim();
    if (name === '' || running.has('create')) return;
    setMessage(null);
    const flag = isPrivate;
    const result = await run('create', () => createGitHubRepo(name, { private: flag }));
    if (!result.ok) {
      setMessage(result.error ?? 'Could not create repo');
      return;
    }
    setFormOpen(false);
    setNewName('');
    if (!result.repo) return;
    const { owner, name: repoName, branch } = result.repo;
    const full = `${owner}/${repoName}`;
    setRepos((held) =>
      held?.some((entry) => entry.fullName === full)
        ? held
        : [{ fullName: full, owner, name: repoName, defaultBranch: branch, private: flag }, ...(held ?? [])],
    );
    setMessage(`Created ${full} — press “Sync now” to push your files`);
    setJustCreated(full);
  };

  const push = async () => {
    setMessage(null);
    const result = await run('push', pushToGitHub);
    if (!result.ok) {
      setMessage(result.error ?? 'Push failed');
      return;
    }
    setMessage(`Pushed · ${result.commit ? result.commit.slice(0, 7) : 'ok'}`);
    const pushedTo = fullNameOf(githubState.peek().repo);
    setJustCreated((created) => (created === pushedTo ? null : created));
  };

  const pull = async () => {
    if (!(await askConfirm(PULL_QUESTION))) return;
    setMessage(null);
    const result = await run('pull', pullFromGitHub);
    setMessage(result.ok ? `Pulled ${result.count ?? 0} file(s)` : (result.error ?? 'Pull failed'));
  };

  const closeForm = (keepName: boolean) => {
    setFormOpen(false);
    if (!keepName) setNewName('');
  };

  const idle = running.size === 0;
  const chosen = current !== '';
  const creating = running.has('create');
  return (
    <div class="tv-sync-card">
      <SyncCardHeader
        monogram="GH"
        name="GitHub"
        status={state.login ? `✓ @${state.login}` : '✓ connected'}
        tone="accent"
      />
      <div class="tv-sync-label">REPOSITORY</div>
      <RepoSelect
        repos={repos ?? []}
        current={current}
        loading={loading}
        disabled={running.has('repo') || loading}
        onFocus={() => void loadRepos()}
        onChoose={(fullName) => void choose(fullName)}
      />
      {formOpen ? (
        <NewRepoForm
          name={newName}
          isPrivate={isPrivate}
          creating={creating}
          onName={setNewName}
          onPrivate={setPrivate}
          onCreate={() => void create()}
          onClose={closeForm}
        />
      ) : (
        <button
          type="button"
          class="tv-sync-link"
          onClick={() => {
            setFormOpen(true);
            setMessage(null);
          }}
        >
          + New repository
        </button>
      )}
      {state.repo && (
        <div class="tv-sync-repo-line">
          branch {state.repo.branch} · last synced {formatSyncAge(state.lastSynced)}
        </div>
      )}
      <div class="tv-sync-actions">
        <button
          type="button"
          class="tv-sync-primary"
          disabled={!chosen || !idle}
          title={chosen ? 'Commit all workspace files to GitHub' : 'Choose a repo first'}
          onClick={() => void push()}
        >
          {running.has('push') ? 'Syncing…' : 'Sync now'}
        </button>
        <button
          type="button"
          class="tv-sync-secondary"
          disabled={!chosen || !idle || current === justCreated}
          title={pullTitle(current, justCreated)}
          onClick={() => void pull()}
        >
          {running.has('pull') ? 'Pulling…' : 'Pull'}
        </button>
      </div>
      {message && <div class="tv-sync-message">{message}</div>}
      <button type="button" class="tv-sync-link tv-sync-disconnect" onClick={() => void disconnectGitHub()}>
        Disconnect
      </button>
    </div>
  );
}
