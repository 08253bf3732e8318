// Editors whose text the collaboration binding has taken over: from then on the room decides
// what they hold, and a late cloud copy must not replace it for every participant.
import type { EditorView } from '@codemirror/view';

const claimed = new WeakSet<EditorView>();

export function claimForCollab(view: EditorView): void {
  claimed.add(view);
}

export function isClaimedForCollab(view: EditorView): boolean {
  return claimed.has(view);
}
