// Presence of the other participants: checked as it arrives, since it ends up in style
// attributes and avatar discs, and turned into the list the interface shows.
import type { Awareness } from 'y-protocols/awareness';
import { modifyAwarenessUpdate } from 'y-protocols/awareness';
import * as Y from 'yjs';
import type { Collaborator } from './collabSession';

export const DEFAULT_PRESENCE_COLOR = '#3ddc97';
const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

/** One other client as the interface sees it. */
export interface Presence extends Collaborator {
  clientId: number;
}

/** This client's presence field `user`; others' after `sanitizeUser`. */
export interface AwarenessUser {
  name?: string;
  color: string;
  colorLight: string;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function awarenessUser(name: string, color: string): AwarenessUser {
  return { name, color, colorLight: `${color}33` };
}

/** A colour other than "#rrggbb" takes the default; a name that is not a text counts as missing. */
export function sanitizeUser(user: unknown): AwarenessUser {
  const fields = isRecord(user) ? user : {};
  const color = typeof fields.color === 'string' && HEX_COLOUR.test(fields.color) ? fields.color : DEFAULT_PRESENCE_COLOR;
  const clean: AwarenessUser = { color, colorLight: `${color}33` };
  if (typeof fields.name === 'string') clean.name = fields.name;
  return clean;
}

/** Client ids and clocks are unsigned integers; anything else makes the id unreadable. */
function isId(value: unknown): value is { client: number; clock: number } {
  return isRecord(value) && [value.client, value.clock].every((n) => Number.isSafeInteger(n) && (n as number) >= 0);
}

/**
 * A relative position in the form the remote-selection drawing reads without throwing: every
 * field present, ids readable, and something to resolve it by; null for anything else.
 */
function relativePosition(value: unknown): Y.RelativePosition | null {
  if (!isRecord(value)) return null;
  const { type = null, tname = null, item = null, assoc = 0 } = value;
  if ((type !== null && !isId(type)) || (item !== null && !isId(item))) return null;
  if ((tname !== null && typeof tname !== 'string') || !Number.isSafeInteger(assoc)) return null;
  if (type === null && tname === null && item === null) return null;
  return Y.createRelativePositionFromJSON({ type, tname, item, assoc });
}

/** The caret of a state when both its ends are well-formed positions, else null. */
function sanitizeCursor(cursor: unknown): { anchor: Y.RelativePosition; head: Y.RelativePosition } | null {
  if (!isRecord(cursor)) return null;
  const anchor = relativePosition(cursor.anchor);
  const head = relativePosition(cursor.head);
  return anchor && head ? { anchor, head } : null;
}

/**
 * The same update with every state's `user` sanitised and a `cursor` kept only when it is
 * well-formed, so that no state can stop the drawing of the others' carets; removals (null
 * states) stay as they are.
 */
export function sanitizeAwarenessUpdate(update: Uint8Array): Uint8Array {
  return modifyAwarenessUpdate(update, (state: unknown) => {
    if (!isRecord(state)) return state === null ? null : {};
    const { cursor, ...rest } = state;
    const clean: Record<string, unknown> = { ...rest, user: sanitizeUser(state.user) };
    const caret = sanitizeCursor(cursor);
    if (caret) clean.cursor = caret;
    return clean;
  });
}

/** Counted in code points, so a name with an emoji or another astral character keeps it whole. */
export function initialsOf(name: string): string {
  const words = String(name)
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '')
    .map((word) => [...word]);
  if (words.length === 0) return '??';
  if (words.length === 1) return words[0].slice(0, 2).join('').toUpperCase();
  return (words[0][0] + words[words.length - 1][0]).toUpperCase();
}

export function awarenessToPresence(awareness: Awareness): Presence[] {
  const list: Presence[] = [];
  for (const [clientId, state] of awareness.getStates()) {
    if (clientId === awareness.clientID || !isRecord(state)) continue;
    const user = sanitizeUser(state.user);
    if (!user.name) continue;
    list.push({ clientId, user: user.name, initials: initialsOf(user.name), color: user.color });
  }
  return list.sort((a, b) => a.clientId - b.clientId);
}

/** Calls back at once and after every change of presence content; answers the unsubscriber. */
export function subscribeAwareness(awareness: Awareness, onChange: (presence: Presence[]) => void): () => void {
  const notify = () => onChange(awarenessToPresence(awareness));
  awareness.on('change', notify);
  notify();
  return () => awareness.off('change', notify);
}
