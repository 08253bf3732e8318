// The collaboration session: at most one shared file at a time, and the link
// settings its owner chose.
import { signal } from '@preact/signals';
import { DEPLOYMENT } from '../deployment';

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
/** Builds for tests against a loopback relay may point elsewhere. */
const configuredRelay: unknown = import.meta.env.VITE_TOVREN_RELAY_ORIGIN;
const relayOrigin = typeof configuredRelay === 'string' && configuredRelay !== '' ? configuredRelay : DEPLOYMENT.relayOrigin;

/** The relay's room endpoint; fixed for the page's life. */
export const syncServerUrl = signal(`${relayOrigin}/room`);

/** True for the file of a running session that only lets this user read. */
export function isReadOnlySessionFile(path: string): boolean {
  return collabActive.peek() && collabRole.peek() === 'read' && collabFile.peek() === path;
}

export function startCollabSession({ file, room, role, shareUrl: url }: CollabSession): void {
  if (collabActive.value) return;
  collabFile.value = file;
  collabRoom.value = room;
  collabRole.value = role;
  shareUrl.value = url ?? null;
  collabActive.value = true;
}

export function endCollabSession(): void {
  if (!collabActive.value) return;
  collabActive.value = false;
  collabFile.value = null;
  collabRoom.value = null;
  shareUrl.value = null;
  collabRole.value = 'write';
  linkRole.value = 'write';
  linkViewAccess.value = 'anyone';
  passcodeDraft.value = '';
  collaborators.value = [];
}
