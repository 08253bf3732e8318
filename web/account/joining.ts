// Joining a share by its code: redeeming it (asking for a passcode when the link has one),
// opening the file, and starting the session. App links that arrive signed out wait for sign-in.
import { effect } from '@preact/signals';
import { isWeb } from '../shell/platform';
import { getBuffer, markdownMode, openPath, setBuffer } from '../shell/store';
import { collabActive, startCollabSession } from './collabSession';
import { currentUser, SERVICE_BASE_URL } from './service';
import { redeemShare, type RedeemedShare } from './shares';

export const FIRST_PASSCODE_PROMPT = 'Enter the passcode for this shared document:';
export const RETRY_PASSCODE_PROMPT = 'Incorrect passcode — try again:';

/** Codes this page is joining or has joined; a failed or cancelled join gives its code back. */
export const joinedCodes = new Set<string>();

let pendingJoinCode: string | null = null;
let watchingSignIn = false;

function sessionLink(code: string): string {
  const origin = isWeb ? location.origin : SERVICE_BASE_URL;
  return `${origin}/app?join=${encodeURIComponent(code)}`;
}

/** The redeemed share, or null once the user cancels the prompt or the redemption fails. */
async function redeemAsking(code: string): Promise<RedeemedShare | null> {
  let result = await redeemShare(code);
  let question = FIRST_PASSCODE_PROMPT;
  while (!result.ok && result.needPasscode) {
    const typed = window.prompt(question);
    if (typed === null) return null;
    question = RETRY_PASSCODE_PROMPT;
    result = await redeemShare(code, typed);
  }
  return result.ok ? result.redeemed : null;
}

export async function joinFromCode(code: string): Promise<void> {
  if (joinedCodes.has(code)) return;
  joinedCodes.add(code);
  // Only one session runs at a time: a join meanwhile would open a file that no session fills.
  const share = collabActive.peek() ? null : await redeemAsking(code);
  if (!share || collabActive.peek()) {
    joinedCodes.delete(code);
    return;
  }
  if (share.owner) {
    openPath(share.path);
    startCollabSession({ file: share.path, room: share.room, role: 'write', shareUrl: sessionLink(code) });
    return;
  }
  const path = `shared/${code}/${share.name}`;
  if (getBuffer(path) === null) setBuffer(path, '');
  markdownMode.value = 'source';
  openPath(path);
  startCollabSession({ file: path, room: share.room, role: share.role, shareUrl: null });
}

export function queueNativeJoin(code: string): void {
  if (currentUser.peek()) {
    void joinFromCode(code);
    return;
  }
  pendingJoinCode = code;
  if (watchingSignIn) return;
  watchingSignIn = true;
  effect(() => {
    if (!currentUser.value || pendingJoinCode === null) return;
    const waiting = pendingJoinCode;
    pendingJoinCode = null;
    void joinFromCode(waiting);
  });
}
