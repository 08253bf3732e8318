// The open settings drawer over the right edge of the window. It keeps no settings of its own,
// and its sections start afresh every time it opens.
import { currentUser } from '../../account/service';
import { CloseIcon } from '../icons';
import { isWeb } from '../platform';
import { settingsOpen } from '../store';
import { AccentSection } from './AccentSection';
import { AccountSection } from './AccountSection';
import { AiPredictionSection } from './AiPredictionSection';
import { GitHubSyncSection } from './GitHubSyncSection';
import { SignInSection } from './SignInSection';
import { ThemeSection } from './ThemeSection';
import './settingsDrawer.css';

const close = () => {
  settingsOpen.value = false;
};

export default function SettingsPanel() {
  const signedIn = Boolean(currentUser.value);
  return (
    <>
      <div class="tv-settings-layer" onClick={close} />
      <aside class="tv-settings" role="dialog" aria-label="Settings">
        <header class="tv-settings-header">
          <span class="tv-settings-heading">Settings</span>
          <button type="button" class="tv-settings-close" title="Close settings" onClick={close}>
            <CloseIcon size={14} />
          </button>
        </header>
        <div class="tv-settings-body">
          <ThemeSection />
          <AccentSection />
          {signedIn && <AiPredictionSection />}
          <GitHubSyncSection onClose={close} />
          {!isWeb && !signedIn && <SignInSection />}
          {signedIn && <AccountSection />}
        </div>
      </aside>
    </>
  );
}
