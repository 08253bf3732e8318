// Our connection to one relay room: binary sync and presence frames over one WebSocket, with
// reconnects under an exponential back-off for as long as the room is wanted.
import * as decoding from 'lib0/decoding';
import * as encoding from 'lib0/encoding';
import * as awarenessProtocol from 'y-protocols/awareness';
import * as syncProtocol from 'y-protocols/sync';
import type * as Y from 'yjs';
import { sanitizeAwarenessUpdate } from './presence';

export const MESSAGE_SYNC = 0;
export const MESSAGE_AWARENESS = 1;
export const RECONNECT_BASE_MS = 1000;
export const RECONNECT_MAX_MS = 30000;
const MAX_BACKOFF_EXPONENT = 6;

interface AwarenessChange {
  added: number[];
  updated: number[];
  removed: number[];
}

/** The socket address of a room: one path segment for the room, the token only when there is one. */
export function roomAddress(serverUrl: string, roomId: string, token: string | null): string {
  const base = `${serverUrl.replace(/\/+$/, '')}/${encodeURIComponent(roomId)}`;
  return token ? `${base}?token=${encodeURIComponent(token)}` : base;
}

/** How long to wait before the next attempt after `attempts` attempts in a row. */
export function reconnectDelay(attempts: number): number {
  return Math.min(RECONNECT_MAX_MS, RECONNECT_BASE_MS * 2 ** Math.min(attempts, MAX_BACKOFF_EXPONENT));
}

function frame(type: number, write: (encoder: encoding.Encoder) => void): Uint8Array {
  const encoder = encoding.createEncoder();
  encoding.writeVarUint(encoder, type);
  write(encoder);
  return encoding.toUint8Array(encoder);
}

export class RoomProvider {
  readonly doc: Y.Doc;
  readonly awareness: awarenessProtocol.Awareness;
  readonly url: string;
  ws: WebSocket | null = null;
  shouldConnect = true;
  isSynced = false;
  firstSyncFired = false;
  reconnectAttempts = 0;
  reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly onFirstSync: () => void;
  /** The own presence as it was when the page was hidden, for a page the browser brings back. */
  private hiddenState: Record<string, unknown> | null = null;

  constructor(url: string, doc: Y.Doc, awareness: awarenessProtocol.Awareness, onFirstSync: () => void) {
    this.url = url;
    this.doc = doc;
    this.awareness = awareness;
    this.onFirstSync = onFirstSync;
    doc.on('update', this.onDocUpdate);
    awareness.on('update', this.onAwarenessUpdate);
    this.pageEvents('addEventListener');
    this.connect();
  }

  private readonly onDocUpdate = (update: Uint8Array, origin: unknown): void => {
    if (origin === this) return;
    this.send(frame(MESSAGE_SYNC, (encoder) => syncProtocol.writeUpdate(encoder, update)));
  };

  private readonly onAwarenessUpdate = ({ added, updated, removed }: AwarenessChange, origin: unknown): void => {
    if (origin === this) return;
    this.send(this.awarenessFrame([...added, ...updated, ...removed]));
  };

  // A page may leave through the browser's back-forward cache, where beforeunload never fires.
  private readonly onUnload = (): void => {
    this.hiddenState = this.awareness.getLocalState() ?? this.hiddenState;
    awarenessProtocol.removeAwarenessStates(this.awareness, [this.doc.clientID], 'unload');
  };

  private readonly onPageShow = (event: Event): void => {
    if (!(event as PageTransitionEvent).persisted || this.hiddenState === null) return;
    this.awareness.setLocalState(this.hiddenState);
    this.hiddenState = null;
  };

  private pageEvents(method: 'addEventListener' | 'removeEventListener'): void {
    if (typeof window === 'undefined') return;
    window[method]('beforeunload', this.onUnload);
    window[method]('pagehide', this.onUnload);
    window[method]('pageshow', this.onPageShow);
  }

  private awarenessFrame(clients: number[]): Uint8Array {
    const update = awarenessProtocol.encodeAwarenessUpdate(this.awareness, clients);
    return frame(MESSAGE_AWARENESS, (encoder) => encoding.writeVarUint8Array(encoder, update));
  }

  /** Frames go out only on an open socket; a reconnect's sync exchange makes up for the rest. */
  private send(data: Uint8Array): void {
    if (this.ws?.readyState === WebSocket.OPEN) this.ws.send(data);
  }

  private connect(): void {
    if (!this.shouldConnect) return;
    let ws: WebSocket;
    try {
      ws = new WebSocket(this.url);
    } catch {
      this.scheduleReconnect();
      return;
    }
    ws.binaryType = 'arraybuffer';
    this.ws = ws;
    ws.onopen = () => {
      this.reconnectAttempts = 0;
      this.send(frame(MESSAGE_SYNC, (encoder) => syncProtocol.writeSyncStep1(encoder, this.doc)));
      // Renewed rather than repeated: peers that saw this client leave ignore a state whose clock
      // they already know, and would not show it again until the next periodic renewal.
      const own = this.awareness.getLocalState();
      if (own !== null) this.awareness.setLocalState(own);
      else this.send(this.awarenessFrame([this.doc.clientID]));
    };
    ws.onmessage = (event: MessageEvent) => {
      if (event.data instanceof ArrayBuffer) this.receive(new Uint8Array(event.data));
    };
    ws.onerror = () => ws.close();
    ws.onclose = () => this.onClose(ws);
  }

  private receive(data: Uint8Array): void {
    try {
      const decoder = decoding.createDecoder(data);
      const type = decoding.readVarUint(decoder);
      if (type === MESSAGE_SYNC) this.receiveSync(decoder);
      else if (type === MESSAGE_AWARENESS) {
        const update = sanitizeAwarenessUpdate(decoding.readVarUint8Array(decoder));
        awarenessProtocol.applyAwarenessUpdate(this.awareness, update, this);
      }
    } catch {
      // A frame that does not decode or apply is dropped; the connection stays.
    }
  }

  private receiveSync(decoder: decoding.Decoder): void {
    const reply = encoding.createEncoder();
    encoding.writeVarUint(reply, MESSAGE_SYNC);
    const kind = syncProtocol.readSyncMessage(decoder, reply, this.doc, this);
    if (encoding.length(reply) > 1) this.send(encoding.toUint8Array(reply));
    if (kind !== syncProtocol.messageYjsSyncStep2) return;
    this.isSynced = true;
    if (this.firstSyncFired) return;
    this.firstSyncFired = true;
    try {
      this.onFirstSync();
    } catch {
      // Seeding is best effort; the session goes on without it.
    }
  }

  private detach(ws: WebSocket): void {
    ws.onopen = ws.onmessage = ws.onerror = ws.onclose = null;
    if (this.ws === ws) this.ws = null;
  }

  private onClose(ws: WebSocket): void {
    this.isSynced = false;
    this.detach(ws);
    // Others are shown again as their presence arrives over the next connection.
    const others = [...this.awareness.getStates().keys()].filter((id) => id !== this.doc.clientID);
    awarenessProtocol.removeAwarenessStates(this.awareness, others, this);
    this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (!this.shouldConnect) return;
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    const delay = reconnectDelay(this.reconnectAttempts);
    this.reconnectAttempts += 1;
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.connect();
    }, delay);
  }

  get connected(): boolean {
    return this.isSynced && this.ws?.readyState === WebSocket.OPEN;
  }

  destroy(): void {
    this.shouldConnect = false;
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.doc.off('update', this.onDocUpdate);
    this.awareness.off('update', this.onAwarenessUpdate);
    this.pageEvents('removeEventListener');
    awarenessProtocol.removeAwarenessStates(this.awareness, [this.doc.clientID], 'destroy');
    const ws = this.ws;
    if (ws) {
      this.detach(ws);
      ws.close();
    }
  }
}
