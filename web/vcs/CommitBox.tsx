// The commit box: commits what the index holds with the typed message, then pushes.
import { useState } from 'preact/hooks';
import { ArrowUpIcon } from '../shell/icons';
import { gitCommit, gitPush, refreshGitStatus, repoRoot } from './git';

interface Outcome {
  ok: boolean;
  text: string;
}

export function CommitBox() {
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const ready = !busy && message.trim() !== '';

  async function submit() {
    const repo = repoRoot.value;
    const text = message.trim();
    if (!repo || !text || busy) return;
    setBusy(true);
    setOutcome(null);
    const commit = await gitCommit(repo, text);
    if (!commit.ok) {
      setOutcome({ ok: false, text: commit.error || 'Commit failed' });
      setBusy(false);
      await refreshGitStatus();
      return;
    }
    const push = await gitPush(repo);
    setMessage('');
    const committed = `Committed ${commit.hash ?? ''}`;
    setOutcome(
      push.ok ? { ok: true, text: `${committed} · pushed` } : { ok: false, text: `${committed} · push: ${push.error || 'failed'}` },
    );
    setBusy(false);
    await refreshGitStatus();
  }

  return (
    <div class="tv-commit">
      <input
        class="tv-commit-message"
        placeholder="Commit message…"
        spellcheck={false}
        disabled={busy}
        value={message}
        onInput={(event) => setMessage(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          void submit();
        }}
      />
      <button type="button" class="tv-commit-button" disabled={!ready} onClick={() => void submit()}>
        <ArrowUpIcon size={13} />
        {busy ? 'Working…' : 'Commit & sync'}
      </button>
      {outcome && <div class={`tv-commit-result ${outcome.ok ? 'tv-commit-ok' : 'tv-commit-failed'}`}>{outcome.text}</div>}
    </div>
  );
}
