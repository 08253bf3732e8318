// The collaboration engine: a shared document whose text "content" is bound to the editor, the
// presence of every participant, and our room provider that keeps both in step with the relay.
// Loaded on first use.
import { EditorState, Prec, Transaction } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';
import { ySyncAnnotation, yCollab, yUndoManagerKeymap } from 'y-codemirror.next';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import type { Extension } from '@codemirror/state';
import { allowWhileReadOnly } from '../editor/changeGuard';
import { awarenessUser } from './presence';
import { RoomProvider, roomAddress } from './roomProvider';
import { seedSharedText } from './roomSeed';
import { ACCEPT_JSON, apiFetch, isJsonObject } from './service';

export { awarenessToPresence, initialsOf, subscribeAwareness } from './presence';
export type { Presence } from './presence';
export { seedSharedText } from './roomSeed';

/** Used only when a caller names no relay; every caller of the interface names one. */
export const DEFAULT_SYNC_URL = 'wss://relay.invalid/room';

export interface CollabOptions {
  serverUrl?: string;
  roomId: string;
  user: { name: string };
  color: string;
  /** Taken as given when present, null included; fetched when left out. */
  token?: string | null;
  /** The text to seed an empty room with at the first synchronisation. */
  getInitialDoc?: () => string;
}

export interface CollabHandle {
  extension: Extension;
  awareness: Awareness;
  doc: Y.Doc;
  text: Y.Text;
  /** Resolves at the first synchronisation (after seeding) or at destroy; never rejects. */
  whenReady: Promise<void>;
  connected(): boolean;
  setLocalUser(name: string, color: string): void;
  destroy(): void;
}

export async function fetchCollabToken(room: string): Promise<string | null> {
  if (typeof fetch !== 'function') return null;
  try {
    const response = await apiFetch(`/api/collab-token?room=${encodeURIComponent(room)}`, { headers: ACCEPT_JSON });
    if (!response.ok) return null;
    const body: unknown = await response.json();
    return isJsonObject(body) && typeof body.token === 'string' ? body.token : null;
  } catch {
    return null;
  }
}

export async function startCollab(options: CollabOptions): Promise<CollabHandle> {
  const serverUrl = options.serverUrl || DEFAULT_SYNC_URL;
  const doc = new Y.Doc();
  const text = doc.getText('content');
  let markReady!: () => void;
  const whenReady = new Promise<void>((resolve) => (markReady = resolve));

  const awareness = new Awareness(doc);
  awareness.setLocalStateField('user', awarenessUser(options.user.name, options.color));

  const undoManager = new Y.UndoManager(text);
  const extension: Extension = [
    yCollab(text, awareness, { undoManager }),
    // Undo by any route, keys or the browser's own menus, goes to the shared undo manager ahead
    // of the editor's own history, so it takes back this client's edits and nobody else's.
    Prec.high(keymap.of(yUndoManagerKeymap)),
    Prec.high(
      EditorView.domEventHandlers({
        beforeinput(event) {
          if (event.inputType === 'historyUndo') undoManager.undo();
          else if (event.inputType === 'historyRedo') undoManager.redo();
          else return false;
          return true;
        },
      }),
    ),
    // The others' changes stay out of the editor's own history too, so a command that still
    // reaches it (undo selection) takes back this client's edits only.
    EditorState.transactionExtender.of((tr) =>
      tr.annotation(ySyncAnnotation) !== undefined ? { annotations: Transaction.addToHistory.of(false) } : null,
    ),
    allowWhileReadOnly.of((tr) => tr.annotation(ySyncAnnotation) !== undefined),
  ];

  const token = options.token !== undefined ? options.token : await fetchCollabToken(options.roomId);

  const seed = () => {
    const initial = options.getInitialDoc?.();
    // Its own origin keeps the seeding out of the undo history: undo must never empty the room.
    if (initial && text.length === 0) seedSharedText(text, initial);
  };
  const provider = new RoomProvider(roomAddress(serverUrl, options.roomId, token), doc, awareness, () => {
    try {
      seed();
    } finally {
      markReady();
    }
  });

  return {
    extension,
    awareness,
    doc,
    text,
    whenReady,
    connected: () => provider.connected,
    setLocalUser: (name, color) => awareness.setLocalStateField('user', awarenessUser(name, color)),
    destroy() {
      markReady();
      provider.destroy();
      undoManager.destroy();
      doc.destroy();
    },
  };
}
