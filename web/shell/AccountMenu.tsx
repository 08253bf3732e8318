// The signed-in user's pill in the hosted web app, with a popover to sign out. The shells keep
// the account in the settings drawer instead.
import { useState } from 'preact/hooks';
import { signOut } from '../account/auth';
import { currentUser } from '../account/service';
import { AccountAvatar } from './AccountAvatar';
import { accountHeader, accountLabel, accountTooltip } from './accountNames';
import { isWeb } from './platform';

export function AccountMenu() {
  const [open, setOpen] = useState(false);
  const user = currentUser.value;
  if (!isWeb || !user) return null;
  const email = typeof user.email === 'string' && user.email !== '' ? user.email : null;
  return (
    <div class="tv-account">
      <button type="button" class="tv-account-button" title={accountTooltip(user)} aria-expanded={open} onClick={() => setOpen(!open)}>
        <AccountAvatar user={user} class="tv-account-avatar" initialClass="tv-account-initial" />
        <span class="tv-account-label">{accountLabel(user)}</span>
      </button>
      {open && (
        <>
          <div class="tv-popover-layer" onClick={() => setOpen(false)} />
          <div class="tv-account-popover" role="menu">
            <div class="tv-account-name">{accountHeader(user)}</div>
            <div class="tv-account-separator" />
            {email && <div class="tv-account-email">{email}</div>}
            <button
              type="button"
              class="tv-account-signout"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                void signOut();
              }}
            >
              Sign out
            </button>
          </div>
        </>
      )}
    </div>
  );
}
