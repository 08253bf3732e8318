// The share button of the title bar (and of the phone's overlay bar): makes a link for the active
// file and starts a session with it, then shows "Live" with a popover to manage or leave it.
import { useEffect, useRef, useState } from 'preact/hooks';
import { displayName } from '../shell/paths';
import { isMobileShell } from '../shell/platform';
import { activePath, closePath, whileHeld } from '../shell/store';
import { CollaboratorAvatars } from './CollaboratorAvatars';
import {
  collabActive,
  collabConnecting,
  collabFile,
  collabRole,
  endSharing,
  linkRole,
  linkViewAccess,
  passcodeDraft,
  shareUrl,
  startCollabSession,
  type ShareRole,
  type ViewAccess,
} from './collabSession';
import { currentUser } from './service';
import { shareHint } from './shareHint';
import {
  createShare,
  joinCodeFromUrl,
  MAX_PASSCODE_LENGTH,
  MIN_PASSCODE_LENGTH,
  revokeShareByCode,
  revokeShareByRoom,
} from './shares';
import './shareControl.css';

export const UPDATE_FAILED = "Couldn't update the link — please try again.";
const COPIED_MS = 1500;

const ROLE_CHOICES: [ShareRole, string][] = [
  ['write', 'Edit'],
  ['read', 'View only'],
];
const ACCESS_CHOICES: [ViewAccess, string][] = [
  ['anyone', 'Anyone'],
  ['passcode', 'Passcode'],
  ['signin', 'Sign-in'],
];

function Choice<T extends string>({ options, current, onPick }: { options: [T, string][]; current: T; onPick: (value: T) => void }) {
  return (
    <div class="tv-share-choice">
      {options.map(([value, label]) => (
        <button type="button" key={value} aria-pressed={value === current} onClick={() => onPick(value)}>
          {label}
        </button>
      ))}
    </div>
  );
}

export function ShareControl() {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);
  const [editingPasscode, setEditingPasscode] = useState(false);
  const [error, setError] = useState('');
  // The guard reads this, not the state: two clicks in one frame would both see busy false.
  const busyNow = useRef(false);
  const copyTimer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(copyTimer.current), []);

  if (!currentUser.value) return null;

  const active = collabActive.value;
  const url = shareUrl.value;
  const owner = url !== null;
  const access = linkViewAccess.value;
  const role = linkRole.value;
  const protectedLink = access === 'passcode';

  async function guarded(work: () => Promise<void>): Promise<void> {
    if (busyNow.current) return;
    busyNow.current = true;
    setBusy(true);
    try {
      await work();
    } finally {
      busyNow.current = false;
      setBusy(false);
    }
  }

  const share = () =>
    guarded(async () => {
      if (collabActive.peek()) return;
      const path = activePath.peek();
      const held = whileHeld(path);
      const link = await createShare(path, 'write', 'anyone');
      if (!link) return;
      // The file shared is the one shown at the press: one that left its path meanwhile has no session.
      if (!held()) {
        void revokeShareByRoom(link.room);
        return;
      }
      linkRole.value = link.role;
      linkViewAccess.value = link.viewAccess;
      passcodeDraft.value = '';
      setEditingPasscode(false);
      startCollabSession({ file: path, room: link.room, role: 'write', shareUrl: link.url, newShare: true });
      setOpen(true);
    });

  /** Makes a new link with these settings in place of the current one; true when it worked. */
  async function recreate(nextRole: ShareRole, nextAccess: ViewAccess, passcode?: string): Promise<boolean> {
    const current = shareUrl.peek();
    const file = collabFile.peek();
    if (current === null || file === null) return false;
    const oldCode = joinCodeFromUrl(current);
    const link = await createShare(file, nextRole, nextAccess, passcode);
    if (!link) {
      setError(UPDATE_FAILED);
      return false;
    }
    shareUrl.value = link.url;
    linkRole.value = link.role;
    linkViewAccess.value = link.viewAccess;
    passcodeDraft.value = nextAccess === 'passcode' ? (passcode ?? '') : '';
    if (oldCode !== null && oldCode !== link.code) void revokeShareByCode(oldCode);
    return true;
  }

  const pickRole = (next: ShareRole) => {
    if (busyNow.current || next === linkRole.peek()) return;
    const currentAccess = linkViewAccess.peek();
    void guarded(async () => {
      await recreate(next, currentAccess, currentAccess === 'passcode' ? passcodeDraft.peek() : undefined);
    });
  };

  const pickAccess = (next: ViewAccess) => {
    if (busyNow.current) return;
    setError('');
    if (next === 'passcode') {
      setEditingPasscode(true);
      return;
    }
    setEditingPasscode(false);
    if (next === linkViewAccess.peek()) return;
    void guarded(async () => {
      await recreate(linkRole.peek(), next);
    });
  };

  const savePasscode = () => {
    if (busyNow.current) return;
    const draft = passcodeDraft.peek();
    if (draft.length < MIN_PASSCODE_LENGTH) return setError('Use at least 6 characters.');
    if (draft.length > MAX_PASSCODE_LENGTH) return setError('Use at most 128 characters.');
    setError('');
    void guarded(async () => {
      if (await recreate(linkRole.peek(), 'passcode', draft)) setEditingPasscode(false);
    });
  };

  const copyUsable = !(editingPasscode && !protectedLink);
  const copy = () => {
    const link = shareUrl.peek();
    if (!link || !copyUsable) return;
    void navigator.clipboard?.writeText(link).catch(() => undefined);
    setCopied(true);
    clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  const stop = async () => {
    const file = collabFile.peek();
    const guest = shareUrl.peek() === null;
    setOpen(false);
    const ended = endSharing();
    if (guest && file?.startsWith('shared/')) closePath(file);
    await ended;
  };

  if (!active) {
    return (
      <div class="tv-share-anchor">
        <button type="button" class="tv-share-button" title="Share this file for realtime collaboration" disabled={busy} onClick={() => void share()}>
          <span aria-hidden>◴</span>
          {busy ? 'Sharing…' : 'Share'}
        </button>
      </div>
    );
  }

  const showPasscodeField = editingPasscode || protectedLink;
  return (
    <div class="tv-share-anchor">
      {!isMobileShell && <CollaboratorAvatars />}
      <button
        type="button"
        class="tv-share-button"
        title={owner ? 'Sharing — manage link' : "You're collaborating"}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span class="tv-share-live-dot" aria-hidden />
        {collabConnecting.value ? 'Connecting…' : 'Live'}
      </button>
      {open && <div class="tv-share-layer" onClick={() => setOpen(false)} />}
      {open && (
        <div class={`tv-share-popover${isMobileShell ? ' tv-share-popover-mobile' : ''}`} role="dialog" aria-label="Share">
          {owner ? (
            <>
              <div class="tv-share-heading">Share “{displayName(collabFile.value ?? '')}”</div>
              <div class="tv-share-row">
                <input class="tv-share-field" readOnly value={url} aria-label="Share link" onFocus={(e) => e.currentTarget.select()} />
                <button
                  type="button"
                  class="tv-share-small-button"
                  disabled={!copyUsable}
                  title={copyUsable ? undefined : 'Set the passcode first (tap Set)'}
                  onClick={copy}
                >
                  {copied ? 'Copied' : 'Copy'}
                </button>
              </div>
              <div class="tv-share-label">ANYONE WITH THE LINK CAN</div>
              <Choice options={ROLE_CHOICES} current={role} onPick={pickRole} />
              <div class="tv-share-label">WHO CAN VIEW</div>
              <Choice options={ACCESS_CHOICES} current={editingPasscode ? 'passcode' : access} onPick={pickAccess} />
              {showPasscodeField && (
                <div class="tv-share-row">
                  <input
                    class="tv-share-field"
                    type="password"
                    placeholder="Passcode (6+ chars)"
                    maxLength={MAX_PASSCODE_LENGTH}
                    value={passcodeDraft.value}
                    aria-label="Passcode"
                    onInput={(e) => {
                      passcodeDraft.value = e.currentTarget.value;
                      setError('');
                    }}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') savePasscode();
                    }}
                  />
                  <button type="button" class="tv-share-small-button" disabled={busy} onClick={savePasscode}>
                    {protectedLink && !editingPasscode ? 'Update' : 'Set'}
                  </button>
                </div>
              )}
              {error && <div class="tv-share-error">{error}</div>}
              <div class="tv-share-hint">{shareHint(editingPasscode, access, role)}</div>
            </>
          ) : (
            <div>You're collaborating · {collabRole.value === 'read' ? 'View only' : 'Can edit'}</div>
          )}
          <button type="button" class="tv-share-stop" onClick={() => void stop()}>
            {owner ? 'Stop sharing' : 'Leave'}
          </button>
        </div>
      )}
    </div>
  );
}
