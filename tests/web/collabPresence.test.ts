// Presence from other clients is outside input: it reaches style attributes through the editor
// binding and the avatars through the collaborator list, so it is checked on arrival.
import { EditorView } from '@codemirror/view';
import * as encoding from 'lib0/encoding';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { startCollab, type CollabHandle } from '../../web/account/collab';
import { awarenessToPresence } from '../../web/account/presence';
import { FakeSocket } from './fakeRelaySocket';

const HOSTILE = 'red;background:url(//127.0.0.1:9/x)';

let handle: CollabHandle;
let view: EditorView;

beforeEach(async () => {
  FakeSocket.made = [];
  vi.stubGlobal('WebSocket', FakeSocket);
  handle = await startCollab({ serverUrl: 'ws://relay.test/room', roomId: 'r', user: { name: 'Me' }, color: '#112233', token: null });
  view = new EditorView({ doc: '', extensions: [handle.extension], parent: document.body });
  FakeSocket.last().open();
  handle.text.insert(0, 'shared text');
});

afterEach(() => {
  view.destroy();
  handle.destroy();
  vi.unstubAllGlobals();
});

/** A relative position into the shared text, as a peer sends it. */
const at = (index: number) => Y.relativePositionToJSON(Y.createRelativePositionFromTypeIndex(handle.text, index));

/** A presence frame from `clientId` whose state is `state`, with a selection of the first word unless it says otherwise. */
function presenceFrame(state: Record<string, unknown>, clientId = 77): Uint8Array {
  const update = encoding.createEncoder();
  encoding.writeVarUint(update, 1);
  encoding.writeVarUint(update, clientId);
  encoding.writeVarUint(update, 1);
  encoding.writeVarString(update, JSON.stringify({ cursor: { anchor: at(0), head: at(6) }, ...state }));
  const frame = encoding.createEncoder();
  encoding.writeVarUint(frame, 1);
  encoding.writeVarUint8Array(frame, encoding.toUint8Array(update));
  return encoding.toUint8Array(frame);
}

it.each([
  ['a colour that carries a declaration', { user: { name: 'Eve', color: HOSTILE } }, 'Eve'],
  ['the same in colorLight', { user: { name: 'Eve', color: '#abcdef', colorLight: HOSTILE } }, 'Eve'],
  ['a name that is a number', { user: { name: 42, color: HOSTILE } }, null],
  ['a user that is null', { user: null }, null],
])('%s reaches neither the caret styles nor the avatars', (_name, state, shownAs) => {
  FakeSocket.last().deliver(presenceFrame(state));
  const styles = [...view.dom.querySelectorAll('[style]')].map((el) => el.getAttribute('style') ?? '');
  expect(styles.some((style) => style.includes('url('))).toBe(false);
  const caret = view.dom.querySelector('.cm-ySelectionCaret');
  expect(caret).not.toBeNull();
  const colour = (state.user as { color?: string } | null)?.color === '#abcdef' ? '#abcdef' : '#3ddc97';
  expect(caret?.getAttribute('style')).toContain(`background-color: ${colour}`);
  const presence = awarenessToPresence(handle.awareness);
  expect(presence.map((p) => [p.user, p.color])).toEqual(shownAs ? [[shownAs, colour]] : []);
});

/** The names on the carets the editor draws. */
const caretNames = () => [...view.dom.querySelectorAll('.cm-ySelectionInfo')].map((el) => el.textContent);

describe('carets', () => {
  beforeEach(() => FakeSocket.last().deliver(presenceFrame({ user: { name: 'Bo', color: '#abcdef' } })));

  it.each([
    ['a text and a number', () => ({ anchor: 'garbage', head: 42 })],
    ['a position whose id has a text client and a negative clock', () => ({ anchor: { item: { client: 'x', clock: -1 } }, head: at(0) })],
    ['a fractional clock', () => ({ anchor: { item: { client: handle.doc.clientID, clock: 0.5 } }, head: at(0) })],
    ['positions that name nothing', () => ({ anchor: {}, head: { assoc: 0 } })],
    ['a type id that is a list', () => ({ anchor: { type: [1, 2] }, head: at(0) })],
    ['a type name that is a number', () => ({ anchor: { tname: 7 }, head: at(0) })],
    ['an association that is a text', () => ({ anchor: { item: at(2).item, assoc: 'left' }, head: at(0) })],
    ['null positions', () => ({ anchor: null, head: null })],
    ['a missing head', () => ({ anchor: at(0) })],
    ['a text', () => 'everywhere'],
    ['a list', () => [at(0), at(1)]],
  ])('%s is dropped and stops nobody else’s caret', (_name, cursor) => {
    FakeSocket.last().deliver(presenceFrame({ user: { name: 'Mal' }, cursor: cursor() }, 78));
    handle.text.insert(0, '// ');
    expect(handle.awareness.getStates().get(78)).not.toHaveProperty('cursor');
    expect(caretNames()).toEqual(['Bo']);
  });

  it.each([
    ['positions as a peer sends them', () => ({ anchor: at(0), head: at(6) }), ['Bo', 'Ada']],
    ['the end of the text, by the type name', () => ({ anchor: at(11), head: at(11) }), ['Bo', 'Ada']],
    ['a position in text that has not arrived yet', () => ({ anchor: { item: { client: 4_000_000, clock: 3 } }, head: at(0) }), ['Bo']],
  ])('%s are kept; a caret is drawn once its text is here', (_name, cursor, drawn) => {
    FakeSocket.last().deliver(presenceFrame({ user: { name: 'Ada' }, cursor: cursor() }, 78));
    handle.text.insert(0, '// ');
    expect(handle.awareness.getStates().get(78)).toHaveProperty('cursor');
    expect(caretNames().sort()).toEqual([...drawn].sort());
  });
});
