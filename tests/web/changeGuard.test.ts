// A view-only editor keeps its text against every dispatch except the two that are meant.
import { afterEach, expect, it } from 'vitest';
import { allowWhileReadOnly, paneReplacement } from '../../web/editor/changeGuard';
import { createEditor, setCollabExtension, setEditorEditable } from '../../web/editor/createEditor';
import { Annotation } from '@codemirror/state';

const synced = Annotation.define<boolean>();
const views: ReturnType<typeof createEditor>[] = [];
afterEach(() => views.splice(0).forEach((v) => v.destroy()));

function readOnlyEditor() {
  const view = createEditor({ parent: document.body, doc: 'keep', language: 'text' });
  views.push(view);
  setCollabExtension(view, allowWhileReadOnly.of((tr) => tr.annotation(synced) === true));
  setEditorEditable(view, false);
  return view;
}

it.each([
  ['a plain dispatch, as a toolbar makes it', {}, 'keep'],
  ['a change marked as the binding’s synchronisation', { annotations: synced.of(true) }, 'room'],
  ['the pane’s replacement of the whole text', { annotations: paneReplacement.of(true) }, 'room'],
])('%s', (_name, spec, expected) => {
  const view = readOnlyEditor();
  view.dispatch({ changes: { from: 0, to: 4, insert: 'room' }, ...spec });
  expect(view.state.doc.toString()).toBe(expected);
});

it('editable again takes every change', () => {
  const view = readOnlyEditor();
  setEditorEditable(view, true);
  view.dispatch({ changes: { from: 0, insert: '!' } });
  expect(view.state.doc.toString()).toBe('!keep');
});
