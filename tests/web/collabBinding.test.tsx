// The editor pane bound to a room of the real relay (in this process): what the pane shows,
// what it keeps of the user's own text, and what a reader may do.
import type { EditorView } from '@codemirror/view';
import type { FileRecord } from '../../web/shell/files';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startRelay, type Relay } from '../servers/relay.mjs';
import { signRelayToken } from '../servers/relayToken.mjs';
import { startCollab, type CollabHandle } from '../../web/account/collab';
import { listVersions } from '../../web/vcs/localStore';
import { BrowserLikeWebSocket } from './relayProcess';
import { arrival, dropSelectionEvents, freshApp, mount, step, unmount, type Store } from './freshApp';

vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

const SECRET = 'binding-test';
// The pane fetches its token from the service; here the service is this stand-in.
const tokenRole = vi.hoisted(() => ({ value: 'write' as 'write' | 'read' }));
vi.mock('../../web/account/collab', async (original) => {
  const real = await original<typeof import('../../web/account/collab')>();
  const { signRelayToken: sign } = await import('../servers/relayToken.mjs');
  return {
    ...real,
    startCollab: (options: Parameters<typeof real.startCollab>[0]) =>
      real.startCollab({ ...options, token: sign('binding-test', options.roomId, tokenRole.value) }),
  };
});


// Without pickers the web back-end's writes would be downloads: the disk is this list, by handle.
const writes = vi.hoisted(() => [] as [string, string][]);
vi.mock('../../web/shell/files', async (original) => ({
  ...(await original<typeof import('../../web/shell/files')>()),
  saveFile: async (record: FileRecord, content: string) => {
    writes.push([String(record.handle), content]);
    return { ...record, content };
  },
}));

// The web build asks the cloud for the file's copy when its editor opens; the test answers late.
vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false, coarsePointer: false }));
const cloud = vi.hoisted(() => ({ answer: null as null | ((content: string) => void) }));

let relay: Relay;
let restoreVersion: (text: string) => void;
let store: Store;
let session: typeof import('../../web/account/collabSession');
const peers: CollabHandle[] = [];

beforeAll(async () => {
  vi.stubGlobal('WebSocket', BrowserLikeWebSocket);
  relay = await startRelay({ secret: SECRET });
});
afterAll(async () => {
  await relay.close();
  vi.unstubAllGlobals();
});

beforeEach(async () => {
  dropSelectionEvents();
  tokenRole.value = 'write';
  const app = await freshApp(async () => {
    // Registered anew with every fresh app, so that it works on that app's store.
    vi.doMock('../../web/account/cloudFiles', async (original) => ({
      ...(await original<typeof import('../../web/account/cloudFiles')>()),
      fetchCloudFile: () => new Promise((resolve) => (cloud.answer = (content: string) => resolve({ content }))),
    }));
    return {
      pane: await import('../../web/editor/EditorPane'),
      save: await import('../../web/editor/activeFileSave'),
      session: await import('../../web/account/collabSession'),
    };
  });
  store = app.store;
  session = app.session;
  restoreVersion = app.save.restoreVersion;
  store.syncServerUrl.value = `${relay.url}/room`;
  await mount(<app.pane.EditorPane />);
});
afterEach(async () => {
  await unmount();
  for (const peer of peers.splice(0)) peer.destroy();
  writes.length = 0;
  localStorage.clear();
  vi.restoreAllMocks();
});

const editor = (): EditorView => store.currentEditor.value!;
const text = () => editor().state.doc.toString();

/** Another participant of the room, outside the pane. */
async function peer(room: string, name: string, seed?: string): Promise<CollabHandle> {
  const handle = await startCollab({ serverUrl: `${relay.url}/room`, roomId: room, user: { name }, color: '#336699', token: signRelayToken(SECRET, room, 'write'), getInitialDoc: seed === undefined ? undefined : () => seed });
  peers.push(handle);
  await handle.whenReady;
  return handle;
}

/** The texts of a file's history, newest first. */
const versionsOf = (path: string) => listVersions(path).map((v) => v.content);

const until = (check: () => boolean) => vi.waitFor(() => expect(check()).toBe(true), { timeout: 10_000 });

describe('collaboration binding', () => {
  it("an owner's first share seeds the room with the editor's text and shows the others", async () => {
    const own = text();
    await step(() => store.startCollabSession({ file: store.activePath.value, room: 'seeded', role: 'write', shareUrl: 'http://x/app?join=c' }));
    await until(() => relay.text('seeded') === own);
    const other = await peer('seeded', 'Bo Peer');
    expect(other.text.toString()).toBe(own);
    await until(() => store.collaborators.value.length === 1);
    expect(store.collaborators.value).toEqual([{ user: 'Bo Peer', initials: 'BP', color: '#336699' }]);
    other.text.insert(0, '// hi\n');
    await until(() => text().startsWith('// hi\n'));
  });

  it('a guest shows the room, never seeds it, and a reader can change nothing until the session ends', async () => {
    await peer('guests', 'Host', 'the room text');
    tokenRole.value = 'read';
    await step(() => {
      store.setBuffer('shared/c/a.txt', 'left over');
      store.openPath('shared/c/a.txt');
      store.startCollabSession({ file: 'shared/c/a.txt', room: 'guests', role: 'read', shareUrl: null });
    });
    await until(() => text() === 'the room text');
    expect(editor().state.readOnly).toBe(true);
    editor().dispatch({ changes: { from: 0, insert: 'x' } });
    restoreVersion('an old version');
    expect([text(), store.getBuffer('shared/c/a.txt')]).toEqual(['the room text', 'left over']);
    await step(() => store.endCollabSession());
    expect([editor().state.readOnly, store.collaborators.value]).toEqual([false, []]);
  });

  it("a reader's markdown toolbar changes nothing", async () => {
    await peer('readme', 'Host', '# Title\n\nbody');
    tokenRole.value = 'read';
    await step(() => {
      store.setBuffer('shared/m/notes.md', '');
      store.openPath('shared/m/notes.md');
      store.startCollabSession({ file: 'shared/m/notes.md', room: 'readme', role: 'read', shareUrl: null });
    });
    await until(() => text() === '# Title\n\nbody');
    await arrival(() => import('../../web/editor/MarkdownToolbar'));
    editor().dispatch({ selection: { anchor: 9, head: 13 } });
    for (const title of ['Bold', 'Heading 2', 'Bullet list', 'Quote']) {
      await step(() => document.querySelector<HTMLElement>(`.cm-md-toolbar [title="${title}"]`)!.click());
    }
    expect([text(), relay.text('readme')]).toEqual(['# Title\n\nbody', '# Title\n\nbody']);
  });

  it('a guest that finds the room empty leaves it empty', async () => {
    await step(() => {
      store.setBuffer('shared/d/b.txt', 'left over');
      store.openPath('shared/d/b.txt');
      store.startCollabSession({ file: 'shared/d/b.txt', room: 'empty', role: 'write', shareUrl: null });
    });
    await until(() => relay.text('empty') !== null && store.collabActive.value && text() === '');
    expect(relay.text('empty')).toBe('');
    expect(versionsOf('shared/d/b.txt')).toEqual(['left over']);
  });

  it('a cloud copy that arrives after the binding started is not applied', async () => {
    await peer('clouded', 'Host', 'room text');
    await step(() => store.startCollabSession({ file: store.activePath.value, room: 'clouded', role: 'write', shareUrl: 'http://x/app?join=c' }));
    await until(() => text() === 'room text');
    await step(() => cloud.answer?.('an older cloud copy'));
    expect([text(), relay.text('clouded')]).toEqual(['room text', 'room text']);
  });

  it("a writer's editor takes no edits until it holds the room's text, and says it is connecting", async () => {
    await peer('slow', 'Host', 'the room text');
    const release = relay.hold();
    try {
      await step(() => {
        store.setBuffer('shared/s/a.txt', '');
        store.openPath('shared/s/a.txt');
        store.startCollabSession({ file: 'shared/s/a.txt', room: 'slow', role: 'write', shareUrl: null });
      });
      // In the room, with its first synchronisation held back.
      await until(() => relay.sockets('slow') === 2);
      expect([editor().state.readOnly, session.collabConnecting.value]).toEqual([true, true]);
      editor().dispatch({ changes: { from: 0, insert: 'typed early' } });
      restoreVersion('an old version');
      expect([text(), store.getBuffer('shared/s/a.txt')]).toEqual(['', '']);
    } finally {
      release();
    }
    await until(() => text() === 'the room text' && !session.collabConnecting.value);
    expect(editor().state.readOnly).toBe(false);
  });

  it("a room that never answers leaves a writer's editor read-only until the session ends", async () => {
    const release = relay.hold();
    try {
      await step(() => store.startCollabSession({ file: store.activePath.value, room: 'silent', role: 'write', shareUrl: 'http://x/app?join=c' }));
      expect(editor().state.readOnly).toBe(true);
      await step(() => store.endCollabSession());
      expect([editor().state.readOnly, session.collabConnecting.value]).toEqual([false, false]);
    } finally {
      release();
    }
  });

  it("a new share starts the room from the owner's text, which the owner's undo cannot take back; a rebinding takes the room's", async () => {
    const other = await peer('reshared', 'Host', 'what the room held');
    const own = text();
    const path = store.activePath.value;
    await step(() => store.startCollabSession({ file: path, room: 'reshared', role: 'write', shareUrl: 'http://x/app?join=c', newShare: true }));
    // The relay holds the seed before it reaches the other peer.
    await until(() => other.text.toString() === own && !session.collabConnecting.value);
    expect([text(), relay.text('reshared')]).toEqual([own, own]);
    expect(versionsOf(path)[0]).toBe('what the room held');
    editor().contentDOM.dispatchEvent(new InputEvent('beforeinput', { inputType: 'historyUndo', bubbles: true, cancelable: true }));
    expect(text()).toBe(own);
    other.text.insert(0, '// later\n');
    await until(() => text().startsWith('// later\n'));
    await step(() => store.newUntitledFile());
    await step(() => store.openPath(path));
    await until(() => !session.collabConnecting.value && text() === relay.text('reshared'));
    expect(text()).toBe(`// later\n${own}`);
  });

  it("text that the room's text replaces is kept as a version first", async () => {
    await peer('older', 'Host', 'what the room held');
    const own = text();
    await step(() => store.startCollabSession({ file: store.activePath.value, room: 'older', role: 'write', shareUrl: 'http://x/app?join=c' }));
    await until(() => text() === 'what the room held');
    expect(versionsOf(store.activePath.value)).toEqual([own]);
  });
});

describe('a session stays with the file shared', () => {
  const open = (path: string, content: string, handle: string) => store.openFileRecord({ name: path, path, content, handle });

  it.each<{ what: string; room: string; take: () => Promise<void> }>([
    { what: 'another file opened under its name', room: 'opened-over', take: async () => open('notes.md', 'other text', 'file Y') },
    {
      what: 'the shared file renamed, and another file renamed onto its old name',
      room: 'renamed-onto',
      take: async () => {
        const { renameOpenFile } = await import('../../web/shell/renameFile');
        renameOpenFile('notes.md', 'kept.md');
        open('c.md', 'other text', 'file Y');
        renameOpenFile('c.md', 'notes.md');
      },
    },
    {
      what: 'the shared file deleted, and a file of its name opened',
      room: 'deleted-then-opened',
      take: async () => {
        store.closePath('notes.md');
        open('notes.md', 'other text', 'file Y');
      },
    },
  ])('$what: that file keeps its own text, and the session ends', async ({ room, take }) => {
    const other = await peer(room, 'Host', 'the room text');
    await step(() => open('notes.md', 'shared text', 'file X'));
    await step(() => store.startCollabSession({ file: 'notes.md', room, role: 'write', shareUrl: 'http://x/app?join=c' }));
    await until(() => text() === 'the room text' && !session.collabConnecting.value);
    await step(take);
    other.text.insert(0, 'later ');
    // Past the save delay, and time for the room's change to arrive.
    await step(() => new Promise((resolve) => setTimeout(resolve, 800)));
    expect([store.activePath.value, text(), store.getBuffer('notes.md'), store.collabActive.value]).toEqual(['notes.md', 'other text', 'other text', false]);
    expect(writes.filter(([file]) => file !== 'file X')).toEqual([]);
  });
});
