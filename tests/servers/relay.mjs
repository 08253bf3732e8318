// Loopback collaboration relay: one shared document and one presence table per room, kept in
// memory, binary sync and presence frames relayed between the room's sockets. Runnable alone:
// TOVREN_RELAY_SECRET=... node tests/servers/relay.mjs --port 0
import { createServer } from 'node:http';
import * as decoding from 'lib0/decoding';
import * as encoding from 'lib0/encoding';
import { WebSocketServer } from 'ws';
import * as awarenessProtocol from 'y-protocols/awareness';
import * as syncProtocol from 'y-protocols/sync';
import * as Y from 'yjs';
import { isMain, parseArgs, runUntilSignal } from './http.mjs';
import { RELAY_SECRET_ENV, verifyRelayToken } from './relayToken.mjs';

const MESSAGE_SYNC = 0;
const MESSAGE_AWARENESS = 1;
const ROOM_PREFIX = '/room/';

/**
 * @typedef {object} Peer
 * @property {import('ws').WebSocket} socket
 * @property {import('./relayToken.mjs').RelayRole} role
 * @property {Set<number>} clients  presence client ids this socket announced
 */

class Room {
  doc = new Y.Doc();
  awareness = new awarenessProtocol.Awareness(this.doc);
  /** @type {Set<Peer>} */
  peers = new Set();

  constructor() {
    // The relay is no participant: it has no presence of its own.
    this.awareness.setLocalState(null);
    this.doc.on('update', (/** @type {Uint8Array} */ update, /** @type {unknown} */ origin) => {
      const encoder = encoding.createEncoder();
      encoding.writeVarUint(encoder, MESSAGE_SYNC);
      syncProtocol.writeUpdate(encoder, update);
      this.broadcast(encoding.toUint8Array(encoder), origin);
    });
    this.awareness.on('update', (/** @type {{ added: number[]; updated: number[]; removed: number[] }} */ change, /** @type {unknown} */ origin) => {
      const peer = /** @type {Peer} */ (origin);
      if (!this.peers.has(peer)) return;
      for (const id of [...change.added, ...change.updated]) peer.clients.add(id);
      for (const id of change.removed) peer.clients.delete(id);
    });
  }

  /** @param {Uint8Array} frame @param {unknown} except */
  broadcast(frame, except) {
    for (const peer of this.peers) {
      if (peer !== except) send(peer.socket, frame);
    }
  }

  /** @param {Peer} peer */
  join(peer) {
    this.peers.add(peer);
    const step1 = encoding.createEncoder();
    encoding.writeVarUint(step1, MESSAGE_SYNC);
    syncProtocol.writeSyncStep1(step1, this.doc);
    send(peer.socket, encoding.toUint8Array(step1));
    const present = [...this.awareness.getStates().keys()];
    if (present.length > 0) send(peer.socket, awarenessFrame(this.awareness, present));
  }

  /** @param {Peer} peer */
  leave(peer) {
    this.peers.delete(peer);
    const gone = [...peer.clients];
    if (gone.length === 0) return;
    awarenessProtocol.removeAwarenessStates(this.awareness, gone, 'closed');
    this.broadcast(awarenessFrame(this.awareness, gone), peer);
  }

  /** @param {Peer} peer @param {Uint8Array} data */
  receive(peer, data) {
    const decoder = decoding.createDecoder(data);
    const type = decoding.readVarUint(decoder);
    if (type === MESSAGE_SYNC) {
      const sync = decoding.peekVarUint(decoder);
      // Both SyncStep2 and Update carry changes, which a reader may not make.
      if (peer.role === 'read' && sync !== syncProtocol.messageYjsSyncStep1) return;
      const reply = encoding.createEncoder();
      encoding.writeVarUint(reply, MESSAGE_SYNC);
      syncProtocol.readSyncMessage(decoder, reply, this.doc, peer);
      if (encoding.length(reply) > 1) send(peer.socket, encoding.toUint8Array(reply));
    } else if (type === MESSAGE_AWARENESS) {
      const update = decoding.readVarUint8Array(decoder);
      awarenessProtocol.applyAwarenessUpdate(this.awareness, update, peer);
      this.broadcast(data, peer);
    }
  }
}

/** @param {awarenessProtocol.Awareness} awareness @param {number[]} clients */
function awarenessFrame(awareness, clients) {
  const encoder = encoding.createEncoder();
  encoding.writeVarUint(encoder, MESSAGE_AWARENESS);
  encoding.writeVarUint8Array(encoder, awarenessProtocol.encodeAwarenessUpdate(awareness, clients));
  return encoding.toUint8Array(encoder);
}

/** @param {import('ws').WebSocket} socket @param {Uint8Array} frame */
function send(socket, frame) {
  if (socket.readyState === socket.OPEN) socket.send(frame);
}

/**
 * The room a request names and the token it carries, or null for any other path.
 * @param {string | undefined} requestUrl
 */
function roomRequest(requestUrl) {
  const url = new URL(requestUrl ?? '/', 'http://127.0.0.1');
  if (!url.pathname.startsWith(ROOM_PREFIX)) return null;
  const segment = url.pathname.slice(ROOM_PREFIX.length);
  if (segment === '' || segment.includes('/')) return null;
  try {
    return { room: decodeURIComponent(segment), token: url.searchParams.get('token') };
  } catch {
    return null;
  }
}

/** @param {import('node:stream').Duplex} socket @param {string} status */
function refuse(socket, status) {
  socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
}

/**
 * @param {{ port?: number; secret: string }} opts
 */
export async function startRelay({ port = 0, secret }) {
  if (!secret) throw new Error('the relay needs the secret it shares with the service');
  /** @type {Map<string, Room>} */
  const rooms = new Map();
  const server = createServer((_req, res) => {
    res.writeHead(426, { 'content-length': '0' });
    res.end();
  });
  const wss = new WebSocketServer({ noServer: true });
  /**
   * While set, the frames the relay receives wait here, in arrival order, instead of being handled.
   * @type {(() => void)[] | null}
   */
  let held = null;

  server.on('upgrade', (req, socket, head) => {
    const target = roomRequest(req.url);
    if (!target) return refuse(socket, '404 Not Found');
    const role = verifyRelayToken(secret, target.token, target.room);
    if (!role) return refuse(socket, '401 Unauthorized');
    wss.handleUpgrade(req, socket, head, (ws) => {
      let room = rooms.get(target.room);
      if (!room) {
        room = new Room();
        rooms.set(target.room, room);
      }
      const joined = room;
      /** @type {Peer} */
      const peer = { socket: ws, role, clients: new Set() };
      ws.binaryType = 'nodebuffer';
      ws.on('message', (data, isBinary) => {
        if (!isBinary || !(data instanceof Buffer)) return;
        const handle = () => {
          try {
            joined.receive(peer, new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
          } catch {
            // A frame that does not decode is dropped; the socket stays.
          }
        };
        if (held) held.push(handle);
        else handle();
      });
      ws.on('close', () => joined.leave(peer));
      ws.on('error', () => ws.terminate());
      joined.join(peer);
    });
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(undefined));
  });
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('relay has no port');
  return {
    url: `ws://127.0.0.1:${address.port}`,
    port: address.port,
    /** The room's text as the relay holds it, or null for a room it does not know. @param {string} room */
    text(room) {
      return rooms.get(room)?.doc.getText('content').toString() ?? null;
    },
    /** How many sockets are in the room now. @param {string} room */
    sockets(room) {
      return rooms.get(room)?.peers.size ?? 0;
    },
    /**
     * Holds back every frame that reaches the relay, so no client gets its first synchronisation,
     * until the answered function is called; the held frames are then handled in arrival order.
     * @returns {() => void}
     */
    hold() {
      const queue = (held ??= []);
      return () => {
        if (held === queue) held = null;
        for (const handle of queue.splice(0)) handle();
      };
    },
    /** @returns {Promise<void>} */
    close() {
      for (const client of wss.clients) client.terminate();
      for (const room of rooms.values()) room.doc.destroy();
      return new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      });
    },
  };
}

/** @typedef {Awaited<ReturnType<typeof startRelay>>} Relay */

if (isMain(import.meta.url)) {
  const args = parseArgs(process.argv.slice(2));
  const relay = await startRelay({ port: args.port ? Number(args.port) : 0, secret: process.env[RELAY_SECRET_ENV] ?? '' });
  runUntilSignal(relay);
}
