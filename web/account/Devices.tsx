// The Sync panel: where the workspace is stored and how it reaches GitHub. In the shells it asks
// for a sign-in until someone is known to be signed in.
import { isWeb } from '../shell/platform';
import { narrow } from '../shell/store';
import { currentUser } from './service';
import { SignInCard } from './SignInCard';
import { SyncSection } from './SyncSection';
import './sync.css';

export default function Devices() {
  if (!isWeb && !currentUser.value) return <SignInCard />;
  return (
    <div class={`tv-sync-page${narrow.value ? ' tv-sync-narrow' : ''}`}>
      <p class="tv-sync-intro">
        Your workspace autosaves to <span class="tv-sync-strong">Tovren DB</span> and syncs across every device you sign
        in on — encrypted, no install required. Optionally back it up to a GitHub repo.
      </p>
      <SyncSection />
    </div>
  );
}
