// The signed-in Sync panel's section: the auto-sync switch over the two storage cards. Mounting
// it asks for the GitHub state and clears the authorisation's mark from the address.
import { useEffect } from 'preact/hooks';
import { AutoSyncSwitch } from './AutoSyncSwitch';
import { GitHubCard } from './GitHubCard';
import { refreshGitHubStatus } from './github';
import { removeGitHubQueryParam } from './githubQuery';
import { WorkspaceDbCard } from './WorkspaceDbCard';

export function SyncSection() {
  useEffect(() => {
    void refreshGitHubStatus();
    removeGitHubQueryParam();
  }, []);
  return (
    <section class="tv-sync-section" aria-label="Sync">
      <div class="tv-sync-section-head">
        <span class="tv-sync-label">SYNC</span>
        <AutoSyncSwitch />
      </div>
      <div class="tv-sync-cards">
        <WorkspaceDbCard />
        <GitHubCard />
      </div>
    </section>
  );
}
