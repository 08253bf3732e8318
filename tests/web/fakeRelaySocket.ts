// A WebSocket stand-in for the engine's unit tests: it records the frames the client sends and
// lets a test play the relay's side with real sync and presence messages.
import * as decoding from 'lib0/decoding';
import * as encoding from 'lib0/encoding';
import * as syncProtocol from 'y-protocols/sync';
import * as Y from 'yjs';

export class FakeSocket {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;
  static made: FakeSocket[] = [];

  readonly url: string;
  readyState = FakeSocket.CONNECTING;
  binaryType = 'blob';
  sent: Uint8Array[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: ArrayBuffer }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: (() => void) | null = null;

  constructor(url: string) {
    this.url = url;
    FakeSocket.made.push(this);
  }

  send(data: Uint8Array): void {
    this.sent.push(data);
  }

  close(): void {
    if (this.readyState === FakeSocket.CLOSED) return;
    this.readyState = FakeSocket.CLOSED;
    this.onclose?.();
  }

  open(): void {
    this.readyState = FakeSocket.OPEN;
    this.onopen?.();
  }

  deliver(frame: Uint8Array): void {
    const copy = frame.slice();
    this.onmessage?.({ data: copy.buffer });
  }

  /** Answers the client's SyncStep1 with the SyncStep2 of a relay that holds `roomDoc`. */
  syncWith(roomDoc: Y.Doc): void {
    const step1 = this.sent.find((f) => f[0] === 0 && f[1] === syncProtocol.messageYjsSyncStep1);
    if (!step1) throw new Error('the client sent no SyncStep1');
    const decoder = decoding.createDecoder(step1);
    decoding.readVarUint(decoder);
    const reply = encoding.createEncoder();
    encoding.writeVarUint(reply, 0);
    syncProtocol.readSyncMessage(decoder, reply, roomDoc, 'relay');
    this.deliver(encoding.toUint8Array(reply));
  }

  /** The sync messages of one kind the client sent, after the frame type. */
  syncSent(kind: number): Uint8Array[] {
    return this.sent.filter((f) => f[0] === 0 && f[1] === kind);
  }

  static last(): FakeSocket {
    const socket = FakeSocket.made.at(-1);
    if (!socket) throw new Error('no socket was made');
    return socket;
  }
}

/** Applies every Update frame the client sent to `doc`. */
export function applySentUpdates(socket: FakeSocket, doc: Y.Doc): void {
  for (const frame of socket.syncSent(syncProtocol.messageYjsUpdate)) {
    const decoder = decoding.createDecoder(frame);
    decoding.readVarUint(decoder);
    syncProtocol.readSyncMessage(decoder, encoding.createEncoder(), doc, 'relay');
  }
}
