// The GitHub card: an offer to connect, or the connected card. Switching mounts the other anew,
// so a fresh connection starts with no list, no message and the form closed.
import { askConfirm } from '../shell/askConfirm';
import { connectGitHub, githubState } from './github';
import { GitHubRepoPanel } from './GitHubRepoPanel';
import { CONNECT_QUESTION } from './githubQuestions';
import { SyncCardHeader } from './SyncCardHeader';

/** In the shells `connectGitHub` has no way back from the browser yet, so a yes there does nothing more. */
async function askAndConnect(): Promise<void> {
  if (await askConfirm(CONNECT_QUESTION)) connectGitHub();
}

export function GitHubCard() {
  if (githubState.value.connected) return <GitHubRepoPanel />;
  return (
    <div class="tv-sync-card">
      <SyncCardHeader monogram="GH" name="GitHub" status="not connected" />
      <p class="tv-sync-card-text">
        Optionally offload your workspace to a GitHub repo you choose. Tovren DB stays your default.
      </p>
      <div class="tv-sync-actions">
        <button type="button" class="tv-sync-primary" onClick={() => void askAndConnect()}>
          Connect GitHub
        </button>
      </div>
    </div>
  );
}
