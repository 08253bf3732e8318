// The collaboration session: at most one shared file at a time, and the link
// settings its owner chose.
import { effect, signal, untracked } from '@preact/signals';
import { DEPLOYMENT } from '../deployment';
import { whileHeld } from '../shell/pathHolders';
import { revokeShareByRoom } from './shares';

export type ShareRole = 'write' | 'read';
export type ViewAccess = 'anyone' | 'passcode' | 'signin';

/** Another participant as the interface shows them. */
export interface Collaborator {
  user: string;
  initials: string;
  color: string;
}

/** What a session starts with. */
export interface CollabSession {
  file: string;
  room: string;
  role: ShareRole;
  /** The link to hand out, for the owner; absent or null for a guest. */
  shareUrl?: string | null;
  /** A share the owner has just made, whose room starts from the owner's text. */
  newShare?: boolean;
}

export const collaborators = signal<Collaborator[]>([]);
export const collabActive = signal(false);
export const collabFile = signal<string | null>(null);
export const collabRoom = signal<string | null>(null);
export const collabRole = signal<ShareRole>('write');
export const shareUrl = signal<string | null>(null);
export const linkRole = signal<ShareRole>('write');
export const linkViewAccess = signal<ViewAccess>('anyone');
export const passcodeDraft = signal('');
/** True while the editor pane binds the session's file and its text is not yet the room's. */
export const collabConnecting = signal(false);
// Stays until a binding of the session has reached the room: the first one that does starts the
// room from the owner's text; any later one (after a tab switch) takes the room's.
let newSharePending = false;
/** Whether the file that held the session's path when it started still holds it. */
let sessionFileHeld: () => boolean = () => false;
/** Builds for tests against a loopback relay may point elsewhere. */
const configuredRelay: unknown = import.meta.env.VITE_TOVREN_RELAY_ORIGIN;
const relayOrigin = typeof configuredRelay === 'string' && configuredRelay !== '' ? configuredRelay : DEPLOYMENT.relayOrigin;

/** The relay's room endpoint; fixed for the page's life. */
export const syncServerUrl = signal(`${relayOrigin}/room`);

/** True for the file of a running session that only lets this user read. */
export function isReadOnlySessionFile(path: string): boolean {
  return collabActive.peek() && collabRole.peek() === 'read' && collabFile.peek() === path;
}

/** True once, for the first binding of a new share that reaches the room. */
export function claimNewShare(): boolean {
  const pending = newSharePending;
  newSharePending = false;
  return pending;
}

/**
 * Starts a session for the file that holds `file` now. It stays that file's: once the file is
 * renamed or deleted, or another file takes its path, the session ends.
 */
export function startCollabSession({ file, room, role, shareUrl: url, newShare = false }: CollabSession): void {
  if (collabActive.value) return;
  newSharePending = newShare;
  sessionFileHeld = whileHeld(file);
  collabFile.value = file;
  collabRoom.value = room;
  collabRole.value = role;
  shareUrl.value = url ?? null;
  collabActive.value = true;
}

export function endCollabSession(): void {
  if (!collabActive.value) return;
  collabActive.value = false;
  newSharePending = false;
  collabFile.value = null;
  collabRoom.value = null;
  shareUrl.value = null;
  collabRole.value = 'write';
  linkRole.value = 'write';
  linkViewAccess.value = 'anyone';
  passcodeDraft.value = '';
  collaborators.value = [];
}

/** Ends the session as Stop sharing or Leave does; the owner's share is revoked by its room. */
export async function endSharing(): Promise<void> {
  const room = collabRoom.peek();
  const owner = shareUrl.peek() !== null;
  endCollabSession();
  if (owner && room !== null) await revokeShareByRoom(room);
}

// The room's text is the session's file's alone: a file that takes its path must never get it.
effect(() => {
  if (collabActive.value && !sessionFileHeld()) untracked(() => void endSharing());
});
