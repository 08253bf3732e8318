// GITHUB SYNC: the connection's state on a card that leads to the Sync panel.
import { githubState } from '../../account/github';
import { CloudIcon } from '../icons';
import { setView } from '../store';
import { githubStatusLine } from './githubStatusLine';
import { SectionTitle } from './SectionTitle';

export function GitHubSyncSection({ onClose }: { onClose: () => void }) {
  const status = githubStatusLine(githubState.value);
  return (
    <section>
      <SectionTitle>GITHUB SYNC</SectionTitle>
      <button
        type="button"
        class="tv-settings-card tv-settings-github"
        onClick={() => {
          setView('devices');
          onClose();
        }}
      >
        <CloudIcon size={18} class="tv-settings-dim" />
        <span class="tv-settings-card-text">
          <span class="tv-settings-card-name">GitHub</span>
          <span class={`tv-settings-github-status${status.connected ? ' tv-settings-connected' : ''}`}>{status.text}</span>
        </span>
        <span class="tv-settings-manage">Manage →</span>
      </button>
    </section>
  );
}
