// What an editor that refuses edits still lets through: the collaboration binding's own
// synchronisation, which marks itself through `allowWhileReadOnly`, and a replacement of the
// whole text that the pane makes on purpose (`paneReplacement`). Everything else, typing, the
// toolbar, the phone's accessory keys and commands alike, is dropped.
import { Annotation, EditorState, Facet, type Extension, type Transaction } from '@codemirror/state';

export const allowWhileReadOnly = Facet.define<(tr: Transaction) => boolean>();

export const paneReplacement = Annotation.define<boolean>();

export const readOnlyChangeFilter: Extension = EditorState.changeFilter.of(
  (tr) => tr.annotation(paneReplacement) === true || tr.startState.facet(allowWhileReadOnly).some((allow) => allow(tr)),
);
