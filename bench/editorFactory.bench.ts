// What one edit costs in an editor of the factory: the same keystroke in a bare editor, in the
// factory's editor (caret report, onDocChange, both timers restarted), and with an onDocChange that
// reads the whole text, which is what copying it on every keystroke would cost, on a 10,000-line
// TypeScript file.
// Run with: npx vitest bench --run bench/editorFactory.bench.ts
import { bench, describe, vi } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { createEditor } from '../web/editor/createEditor';

// The offline answer without the settings load, which would try to reach the service.
vi.mock('../web/editor/prediction', async () => {
  const { heuristicComplete } = await import('../web/editor/heuristics');
  return { requestPrediction: async (request: Parameters<typeof heuristicComplete>[0]) => heuristicComplete(request) };
});

const LINES = 10_000;
const doc = Array.from({ length: LINES }, (_, i) => `  const value${i}: number = compute(${i}, items[${i % 7}]);`).join('\n');
const middle = doc.indexOf('\n', Math.floor(doc.length / 2));

const host = () => document.body.appendChild(document.createElement('div'));

/** One typed character at the caret, as the keyboard would dispatch it. */
function keystroke(view: EditorView): void {
  const at = view.state.selection.main.head;
  view.dispatch({ changes: { from: at, insert: 'x' }, selection: { anchor: at + 1 }, userEvent: 'input.type' });
}

function atMiddle(view: EditorView): EditorView {
  view.dispatch({ selection: { anchor: middle } });
  return view;
}

const bare = atMiddle(new EditorView({ parent: host(), state: EditorState.create({ doc }) }));
const factory = atMiddle(createEditor({ parent: host(), doc, language: 'typescript', onCursor: () => {}, onDocChange: () => {} }));
const readingWholeText = atMiddle(
  createEditor({
    parent: host(),
    doc,
    language: 'typescript',
    onCursor: () => {},
    onDocChange: () => void readingWholeText.state.doc.toString(),
  }),
);

describe(`one keystroke in a ${LINES.toLocaleString('en')}-line file`, () => {
  bench('bare editor', () => keystroke(bare));
  bench('factory editor', () => keystroke(factory));
  bench('factory editor, onDocChange reading the whole text', () => keystroke(readingWholeText));
});
