// Presence from other clients is outside input: it reaches style attributes through the editor
// binding and the avatars through the collaborator list, so it is checked on arrival.
import { EditorView } from '@codemirror/view';
import * as encoding from 'lib0/encoding';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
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

/** A presence frame from client 77 whose state is `state`, with a selection of the first word. */
function presenceFrame(state: Record<string, unknown>): Uint8Array {
  const at = (index: number) => Y.relativePositionToJSON(Y.createRelativePositionFromTypeIndex(handle.text, index));
  const update = encoding.createEncoder();
  encoding.writeVarUint(update, 1);
  encoding.writeVarUint(update, 77);
  encoding.writeVarUint(update, 1);
  encoding.writeVarString(update, JSON.stringify({ ...state, cursor: { anchor: at(0), head: at(6) } }));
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
