// DANGER ZONE: erasing the account's data or the account itself, each behind a typed word.
import { useEffect, useRef, useState } from 'preact/hooks';
import { deleteAccount, wipeAccountData } from '../../account/auth';
import { settingsOpen } from '../store';
import { SectionTitle } from './SectionTitle';

type Confirmation = 'wipe' | 'delete';

const CONFIRM_WORD = 'DELETE';

export const confirmationMatches = (typed: string) => typed.trim().toUpperCase() === CONFIRM_WORD;

const TEXTS: Record<Confirmation, { heading: string; explanation: string; confirm: string }> = {
  wipe: {
    heading: 'Delete all your data?',
    explanation: 'Permanently erases your files, shares, and connected services but keeps your account. This cannot be undone.',
    confirm: 'Erase data',
  },
  delete: {
    heading: 'Delete your account?',
    explanation: 'Permanently removes your account, files, shares, and connected services (GitHub, AI). This cannot be undone.',
    confirm: 'Delete forever',
  },
};

function afterConfirmed(confirmation: Confirmation): void {
  if (confirmation === 'wipe') {
    try {
      window.location.reload();
      return;
    } catch {
      // A page that cannot reload shows the wiped account with the drawer closed instead.
    }
  }
  settingsOpen.value = false;
}

export function DangerZone() {
  const [open, setOpen] = useState<Confirmation | null>(null);
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  // The state above lags a render behind; a second Enter before it catches up must not send again.
  const running = useRef(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (open) field.current?.focus();
  }, [open]);

  const start = (confirmation: Confirmation) => {
    setOpen(confirmation);
    setTyped('');
    setFailed(false);
  };

  const confirm = async () => {
    if (running.current || open === null || !confirmationMatches(typed)) return;
    running.current = true;
    setBusy(true);
    setFailed(false);
    const done = open === 'delete' ? await deleteAccount() : await wipeAccountData();
    running.current = false;
    if (done) {
      afterConfirmed(open);
      return;
    }
    setBusy(false);
    setFailed(true);
  };

  const texts = open && TEXTS[open];
  return (
    <div class="tv-settings-danger">
      <SectionTitle>DANGER ZONE</SectionTitle>
      {!texts ? (
        <div class="tv-settings-danger-actions">
          <button type="button" class="tv-settings-button tv-settings-danger-button" onClick={() => start('wipe')}>
            Delete all my data
          </button>
          <button type="button" class="tv-settings-button tv-settings-danger-button" onClick={() => start('delete')}>
            Delete my account
          </button>
        </div>
      ) : (
        <div class="tv-settings-confirm">
          <div class="tv-settings-confirm-heading">{texts.heading}</div>
          <p class="tv-settings-confirm-text">{texts.explanation}</p>
          <input
            ref={field}
            class="tv-settings-confirm-input mono"
            value={typed}
            placeholder="Type DELETE to confirm"
            spellcheck={false}
            autocomplete="off"
            onInput={(event) => setTyped(event.currentTarget.value)}
            onKeyDown={(event) => {
              if (event.key !== 'Enter') return;
              event.preventDefault();
              void confirm();
            }}
          />
          {failed && <div class="tv-settings-confirm-failed">Something went wrong — please try again.</div>}
          <div class="tv-settings-confirm-buttons">
            <button type="button" class="tv-settings-cancel" disabled={busy} onClick={() => setOpen(null)}>
              Cancel
            </button>
            <button
              type="button"
              class="tv-settings-confirm-button"
              disabled={busy || !confirmationMatches(typed)}
              onClick={() => void confirm()}
            >
              {busy ? 'Deleting…' : texts.confirm}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
