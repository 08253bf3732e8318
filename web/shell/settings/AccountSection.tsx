// ACCOUNT for the signed-in user: who it is, signing out, and the danger zone.
import { signOut } from '../../account/auth';
import { currentUser } from '../../account/service';
import { AccountAvatar } from '../AccountAvatar';
import { accountHeader } from '../accountNames';
import { DangerZone } from './DangerZone';
import { SectionTitle } from './SectionTitle';

export function AccountSection() {
  const user = currentUser.value;
  if (!user) return null;
  const email = typeof user.email === 'string' && user.email !== '' ? user.email : null;
  return (
    <section>
      <SectionTitle>ACCOUNT</SectionTitle>
      <div class="tv-settings-card tv-settings-account">
        <AccountAvatar user={user} class="tv-settings-avatar" initialClass="tv-settings-initial" />
        <span class="tv-settings-card-text">
          <span class="tv-settings-card-name">{accountHeader(user)}</span>
          {email && <span class="tv-settings-email">{email}</span>}
        </span>
      </div>
      <button type="button" class="tv-settings-button tv-settings-outlined tv-settings-signout" onClick={() => void signOut()}>
        Sign out
      </button>
      <DangerZone />
    </section>
  );
}
