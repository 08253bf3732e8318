import * as decoding from 'lib0/decoding';
import * as encoding from 'lib0/encoding';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Awareness, encodeAwarenessUpdate } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { startCollab, type CollabHandle, type CollabOptions } from '../../web/account/collab';
import { awarenessToPresence, initialsOf } from '../../web/account/presence';
import { reconnectDelay, roomAddress } from '../../web/account/roomProvider';
import { applySentUpdates, FakeSocket } from './fakeRelaySocket';

const handles: CollabHandle[] = [];

async function start(options: Partial<CollabOptions> = {}): Promise<CollabHandle> {
  const handle = await startCollab({ serverUrl: 'ws://relay.test/room', roomId: 'r1', user: { name: 'Ada' }, color: '#112233', token: 't', ...options });
  handles.push(handle);
  return handle;
}

function roomWith(text: string): Y.Doc {
  const doc = new Y.Doc();
  doc.getText('content').insert(0, text);
  return doc;
}

beforeEach(() => {
  FakeSocket.made = [];
  vi.stubGlobal('WebSocket', FakeSocket);
});

afterEach(() => {
  for (const handle of handles.splice(0)) handle.destroy();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('roomAddress', () => {
  it.each([
    ['ws://r.test/room', 'abc', 'tok', 'ws://r.test/room/abc?token=tok'],
    ['ws://r.test/room/', 'abc', 'tok', 'ws://r.test/room/abc?token=tok'],
    ['ws://r.test/room///', 'abc', null, 'ws://r.test/room/abc'],
    ['ws://r.test/room', 'a b/c', '', 'ws://r.test/room/a%20b%2Fc'],
    ['ws://r.test/room', 'x', 'a+b=&c', 'ws://r.test/room/x?token=a%2Bb%3D%26c'],
  ])('%s + %j + token %j', (server, room, token, expected) => {
    expect(roomAddress(server, room, token)).toBe(expected);
  });
});

describe('token', () => {
  it('a token given as null connects without one and fetches nothing', async () => {
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    await start({ token: null });
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(FakeSocket.last().url).toBe('ws://relay.test/room/r1');
  });

  it('a token left out is fetched for the room', async () => {
    const fetchSpy = vi.fn(async () => new Response(JSON.stringify({ token: 'fresh' }), { status: 200 }));
    vi.stubGlobal('fetch', fetchSpy);
    await start({ token: undefined, roomId: 'r 2' });
    expect(String((fetchSpy.mock.calls[0] as unknown[])[0])).toBe('/api/collab-token?room=r%202');
    expect(FakeSocket.last().url).toBe('ws://relay.test/room/r%202?token=fresh');
  });

  it('a refused token request still connects, without the query', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('{}', { status: 403 })));
    await start({ token: undefined });
    expect(FakeSocket.last().url).toBe('ws://relay.test/room/r1');
  });
});

describe('seeding', () => {
  it('fills an empty room once with the initial text and sends it', async () => {
    const handle = await start({ getInitialDoc: () => 'hello' });
    const socket = FakeSocket.last();
    socket.open();
    socket.syncWith(new Y.Doc());
    await handle.whenReady;
    expect(handle.text.toString()).toBe('hello');
    const relayDoc = new Y.Doc();
    applySentUpdates(socket, relayDoc);
    expect(relayDoc.getText('content').toString()).toBe('hello');
    expect(handle.connected()).toBe(true);
  });

  it.each([
    ['a room that holds text', 'theirs', () => 'mine', 'theirs'],
    ['an empty initial text', '', () => '', ''],
    ['no initial text', '', undefined, ''],
  ])('leaves %s alone', async (_name, room, getInitialDoc, expected) => {
    const handle = await start({ getInitialDoc });
    FakeSocket.last().open();
    FakeSocket.last().syncWith(roomWith(room));
    await handle.whenReady;
    expect(handle.text.toString()).toBe(expected);
  });

  it('never seeds again after a reconnect, and undo does not take the seeding back', async () => {
    vi.useFakeTimers();
    let asked = 0;
    const handle = await start({ getInitialDoc: () => (asked++, 'seed') });
    FakeSocket.last().open();
    FakeSocket.last().syncWith(new Y.Doc());
    FakeSocket.last().close();
    vi.advanceTimersByTime(1000);
    handle.text.delete(0, handle.text.length);
    FakeSocket.last().open();
    FakeSocket.last().syncWith(new Y.Doc());
    expect(asked).toBe(1);
    expect(handle.text.toString()).toBe('');
  });

  it.each([
    ['the same text', 'hello', 'hello', ['hello']],
    ['different texts', 'hello', 'world', ['helloworld', 'worldhello']],
  ])('two clients that find the room empty at once and seed %s agree on it, one copy of each', async (_name, one, other, possible) => {
    const seeded = [];
    for (const initial of [one, other]) {
      const handle = await start({ getInitialDoc: () => initial });
      FakeSocket.last().open();
      FakeSocket.last().syncWith(new Y.Doc());
      await handle.whenReady;
      seeded.push({ handle, socket: FakeSocket.last() });
    }
    const room = new Y.Doc();
    for (const { socket } of seeded) applySentUpdates(socket, room);
    for (const { handle } of seeded) Y.applyUpdate(handle.doc, Y.encodeStateAsUpdate(room));
    const texts = [room, ...seeded.map(({ handle }) => handle.doc)].map((doc) => doc.getText('content').toString());
    expect(possible).toContain(texts[0]);
    expect(new Set(texts).size).toBe(1);
  });

  it('a room whose text was all deleted is seeded again, also with a text it was seeded with before', async () => {
    const handle = await start({ getInitialDoc: () => 'hello' });
    FakeSocket.last().open();
    const room = new Y.Doc();
    FakeSocket.last().syncWith(room);
    await handle.whenReady;
    applySentUpdates(FakeSocket.last(), room);
    room.getText('content').delete(0, 5);
    const again = await start({ getInitialDoc: () => 'hello' });
    FakeSocket.last().open();
    FakeSocket.last().syncWith(room);
    await again.whenReady;
    applySentUpdates(FakeSocket.last(), room);
    expect([again.text.toString(), room.getText('content').toString()]).toEqual(['hello', 'hello']);
  });

  it('whenReady resolves when the handle is destroyed before any synchronisation', async () => {
    const handle = await start();
    handle.destroy();
    await expect(handle.whenReady).resolves.toBeUndefined();
    expect(FakeSocket.last().readyState).toBe(FakeSocket.CLOSED);
  });
});

describe('reconnecting', () => {
  it('backs off 1, 2, 4, 8, 16 s and then 30 s, and an open resets the sequence', async () => {
    vi.useFakeTimers();
    await start();
    const waits: number[] = [];
    for (let i = 0; i < 8; i += 1) {
      const before = FakeSocket.made.length;
      FakeSocket.last().close();
      let waited = 0;
      while (FakeSocket.made.length === before) {
        vi.advanceTimersByTime(500);
        waited += 500;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000]);
    FakeSocket.last().open();
    FakeSocket.last().close();
    vi.advanceTimersByTime(999);
    const count = FakeSocket.made.length;
    vi.advanceTimersByTime(1);
    expect(FakeSocket.made.length).toBe(count + 1);
  });

  it.each([
    [0, 1000],
    [4, 16000],
    [5, 30000],
    [60, 30000],
  ])('after %i attempts waits %i ms', (attempts, delay) => {
    expect(reconnectDelay(attempts)).toBe(delay);
  });

  it('a dropped connection removes the others at once; they return with their presence', async () => {
    const handle = await start();
    const socket = FakeSocket.last();
    socket.open();
    const peerDoc = new Y.Doc();
    const peer = new Awareness(peerDoc);
    peer.setLocalStateField('user', { name: 'Bob', color: '#445566' });
    const presenceFrame = () => {
      const encoder = encoding.createEncoder();
      encoding.writeVarUint(encoder, 1);
      encoding.writeVarUint8Array(encoder, encodeAwarenessUpdate(peer, [peerDoc.clientID]));
      return encoding.toUint8Array(encoder);
    };
    socket.deliver(presenceFrame());
    expect(awarenessToPresence(handle.awareness).map((p) => p.user)).toEqual(['Bob']);
    socket.close();
    expect(awarenessToPresence(handle.awareness)).toEqual([]);
    peer.destroy();
  });

  it('sends nothing while the socket is not open', async () => {
    const handle = await start();
    handle.text.insert(0, 'offline');
    expect(FakeSocket.last().sent).toEqual([]);
  });
});

describe('leaving the page', () => {
  /** The presence states of the awareness frames the client sent, by client id. */
  function presenceSent(socket: FakeSocket): Map<number, unknown>[] {
    return socket.sent
      .filter((f) => f[0] === 1)
      .map((f) => {
        const decoder = decoding.createDecoder(f);
        decoding.readVarUint(decoder);
        const update = decoding.createDecoder(decoding.readVarUint8Array(decoder));
        const states = new Map<number, unknown>();
        for (let n = decoding.readVarUint(update); n > 0; n -= 1) {
          const id = decoding.readVarUint(update);
          decoding.readVarUint(update);
          states.set(id, JSON.parse(decoding.readVarString(update)));
        }
        return states;
      });
  }

  // The test window's page transition events cannot be told they come from the browser's cache.
  const pageTransition = (type: string, persisted: boolean) => Object.defineProperty(new Event(type), 'persisted', { value: persisted });

  it.each(['beforeunload', 'pagehide'])('%s removes the own presence and tells the relay', async (type) => {
    const handle = await start();
    const socket = FakeSocket.last();
    socket.open();
    socket.sent = [];
    window.dispatchEvent(new Event(type));
    expect(handle.awareness.getLocalState()).toBeNull();
    expect(presenceSent(socket).map((states) => states.get(handle.doc.clientID))).toEqual([null]);
  });

  it('a page that comes back from the browser cache is present again; a fresh page show changes nothing', async () => {
    const handle = await start();
    const socket = FakeSocket.last();
    socket.open();
    const own = handle.awareness.getLocalState();
    window.dispatchEvent(pageTransition('pageshow', false));
    window.dispatchEvent(pageTransition('pagehide', true));
    socket.sent = [];
    window.dispatchEvent(pageTransition('pageshow', true));
    expect(handle.awareness.getLocalState()).toEqual(own);
    expect(presenceSent(socket).map((states) => states.get(handle.doc.clientID))).toEqual([own]);
  });
});

describe('initialsOf', () => {
  it.each([
    ['', '??'],
    ['   ', '??'],
    ['ada', 'AD'],
    ['x', 'X'],
    ['Ada King Lovelace', 'AL'],
    ['  grace   hopper ', 'GH'],
    ['😀', '😀'],
    ['😀x', '😀X'],
    ['zoë 😀', 'Z😀'],
    ['𝒜da King', '𝒜K'],
  ])('%j gives %s', (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });
});

describe('presence', () => {
  /** An awareness with remote states set straight into it, as a decoded update would leave them. */
  function awarenessWith(states: [number, unknown][]): Awareness {
    const awareness = new Awareness(new Y.Doc());
    for (const [id, state] of states) awareness.states.set(id, state as Record<string, unknown>);
    return awareness;
  }

  it('leaves out itself and nameless users, gives the default colour, orders by client id', () => {
    const awareness = awarenessWith([
      [30, { user: { name: 'Cy', color: '#00ff00' } }],
      [10, { user: { name: 'Ada' } }],
      [20, { user: { name: '' } }],
      [25, {}],
    ]);
    awareness.setLocalStateField('user', { name: 'Me', color: '#ffffff' });
    expect(awarenessToPresence(awareness)).toEqual([
      { clientId: 10, user: 'Ada', initials: 'AD', color: '#3ddc97' },
      { clientId: 30, user: 'Cy', initials: 'CY', color: '#00ff00' },
    ]);
    awareness.destroy();
  });
});
