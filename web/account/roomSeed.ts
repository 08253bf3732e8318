// Puts a text into a room so that two clients doing it at once with the same text leave one
// copy: the change is made in a separate document whose client id is derived from the text,
// so both build the very same items, and the room keeps them once.
import { digest } from 'lib0/hash/sha256';
import * as Y from 'yjs';

/** The origin of changes that put the starting text into a room; no undo history tracks it. */
const SEED_ORIGIN = 'seed';

function clientIdOf(content: string): number {
  const hash = digest(new TextEncoder().encode(content));
  return new DataView(hash.buffer, hash.byteOffset, hash.byteLength).getUint32(0);
}

/** Replaces the whole shared text, a root type, with `content` in one change with the seeding origin. */
export function seedSharedText(text: Y.Text, content: string): void {
  const doc = text.doc;
  if (!doc) return;
  const builder = new Y.Doc();
  Y.applyUpdate(builder, Y.encodeStateAsUpdate(doc));
  // Set after the room's state is in: a client id seen in incoming changes would be replaced.
  builder.clientID = clientIdOf(content);
  const target = builder.getText(Y.findRootTypeKey(text));
  builder.transact(() => {
    target.delete(0, target.length);
    target.insert(0, content);
  });
  Y.applyUpdate(doc, Y.encodeStateAsUpdate(builder, Y.encodeStateVector(doc)), SEED_ORIGIN);
  builder.destroy();
}
