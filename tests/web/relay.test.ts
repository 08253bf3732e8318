// The engine against the real relay, which runs as its own process and is killed and started
// again on the same port while the clients edit.
import { EditorView } from '@codemirror/view';
import * as encoding from 'lib0/encoding';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { WebSocket as NodeWebSocket } from 'ws';
import * as syncProtocol from 'y-protocols/sync';
import * as Y from 'yjs';
import { startCollab, type CollabHandle } from '../../web/account/collab';
import { awarenessToPresence } from '../../web/account/presence';
import { signRelayToken } from '../servers/relayToken.mjs';
import { BrowserLikeWebSocket, spawnRelay, until, type RelayProcess } from './relayProcess';

const SECRET = 'relay-test-secret';
let relay: RelayProcess;
const handles: CollabHandle[] = [];
const views: EditorView[] = [];

beforeAll(async () => {
  vi.stubGlobal('WebSocket', BrowserLikeWebSocket);
  relay = await spawnRelay(SECRET);
});

afterEach(() => {
  for (const view of views.splice(0)) view.destroy();
  for (const handle of handles.splice(0)) handle.destroy();
});

afterAll(async () => {
  await relay?.stop();
  vi.unstubAllGlobals();
});

async function join(room: string, name: string, role: 'write' | 'read' = 'write', getInitialDoc?: () => string) {
  const handle = await startCollab({
    serverUrl: `${relay.url}/room/`,
    roomId: room,
    user: { name },
    color: '#123456',
    token: signRelayToken(SECRET, room, role),
    getInitialDoc,
  });
  handles.push(handle);
  await handle.whenReady;
  return handle;
}

function editorOn(handle: CollabHandle): EditorView {
  const view = new EditorView({ doc: handle.text.toString(), extensions: [handle.extension], parent: document.body });
  views.push(view);
  return view;
}

/** The room's text as the relay holds it, read by a client that joins it fresh. */
async function relayText(room: string): Promise<string> {
  const reader = await join(room, 'Probe', 'read');
  const text = reader.text.toString();
  handles.splice(handles.indexOf(reader), 1);
  reader.destroy();
  return text;
}

async function restartRelay(): Promise<void> {
  const port = relay.port;
  await relay.stop();
  relay = await spawnRelay(SECRET, port);
}

const allConnected = (list: CollabHandle[]) => list.every((h) => h.connected());

describe('relay', () => {
  it('refuses a missing or wrong token at the upgrade', async () => {
    for (const query of ['', '?token=', `?token=${signRelayToken('other', 'r', 'write')}`, `?token=${signRelayToken(SECRET, 'other-room', 'write')}`]) {
      const status = await new Promise<number>((resolve) => {
        const socket = new NodeWebSocket(`${relay.url}/room/r${query}`);
        socket.on('unexpected-response', (_req, res) => resolve(res.statusCode ?? 0));
        socket.on('open', () => resolve(101));
        socket.on('error', () => undefined);
      });
      expect(status, query).toBe(401);
    }
  });

  it('five clients editing at once through two restarts end with one text everywhere', async () => {
    const room = 'busy room/1';
    const clients = await Promise.all(['Ana', 'Ben', 'Cai', 'Dee', 'Eli'].map((name, i) => join(room, name, 'write', i === 0 ? () => 'start\n' : undefined)));
    const [first, second] = clients.slice(0, 2).map(editorOn);
    await until('the seed to reach everyone', () => clients.every((c) => c.text.toString() === 'start\n'));
    const random = (n: number) => Math.floor(Math.random() * n);
    const editRandomly = (rounds: number) => {
      for (let round = 0; round < rounds; round += 1) {
        clients.forEach((client, i) => {
          if (i === 0 || i === 1) {
            const view = i === 0 ? first : second;
            const at = random(view.state.doc.length + 1);
            view.dispatch({ changes: { from: at, insert: `${'abcde'[i]}${round}` } });
          } else if (client.text.length > 3 && random(3) === 0) {
            client.text.delete(random(client.text.length - 1), 1);
          } else {
            client.text.insert(random(client.text.length + 1), `${'abcde'[i]}${round}`);
          }
        });
      }
    };
    for (let restart = 0; restart < 2; restart += 1) {
      editRandomly(10);
      await restartRelay();
      editRandomly(5);
      await until('every client to reconnect', () => allConnected(clients));
      await until('everyone to see the four others once', () =>
        clients.every((c) => {
          const names = awarenessToPresence(c.awareness).map((p) => p.user);
          return names.length === 4 && new Set(names).size === 4;
        }),
      5_000);
    }
    editRandomly(5);
    const settled = () => clients.every((c) => c.text.toString() === clients[0].text.toString());
    await until('the clients to agree', settled);
    const text = clients[0].text.toString();
    expect(text.length).toBeGreaterThan(20);
    expect(first.state.doc.toString()).toBe(text);
    expect(second.state.doc.toString()).toBe(text);
    expect(await relayText(room)).toBe(text);
  }, 120_000);

  it("drops a reader's Update and SyncStep2 frames", async () => {
    const room = 'readers';
    const writer = await join(room, 'Wes', 'write', () => 'original');
    const raw = new NodeWebSocket(`${relay.url}/room/${room}?token=${signRelayToken(SECRET, room, 'read')}`);
    await new Promise((resolve) => raw.once('open', resolve));
    const forged = new Y.Doc();
    forged.getText('content').insert(0, 'forged ');
    const update = Y.encodeStateAsUpdate(forged);
    for (const write of [
      (e: encoding.Encoder) => syncProtocol.writeUpdate(e, update),
      (e: encoding.Encoder) => {
        encoding.writeVarUint(e, syncProtocol.messageYjsSyncStep2);
        encoding.writeVarUint8Array(e, update);
      },
    ]) {
      const encoder = encoding.createEncoder();
      encoding.writeVarUint(encoder, 0);
      write(encoder);
      raw.send(encoding.toUint8Array(encoder));
    }
    // A frame the relay does answer marks that the two before it were handled.
    const answered = new Promise((resolve) => raw.on('message', (data: Buffer) => data[0] === 0 && data[1] === 1 && resolve(undefined)));
    const step1 = encoding.createEncoder();
    encoding.writeVarUint(step1, 0);
    syncProtocol.writeSyncStep1(step1, new Y.Doc());
    raw.send(encoding.toUint8Array(step1));
    await answered;
    raw.close();
    const late = await join(room, 'Liv');
    expect(late.text.toString()).toBe('original');
    expect(writer.text.toString()).toBe('original');
  });
});
