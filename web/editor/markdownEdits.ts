// The markdown toolbar's four editing actions on the mounted editor's main selection. Each is one
// transaction and gives the editor the focus back; without an editor, or while it is read-only
// (a view-only share), they do nothing: a dispatched change would bypass read-only.
import type { ChangeSpec, TransactionSpec } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { editableEditor } from './editableEditor';

const NUMBERED = /^\d+\.\s/;

/** The lines from the one holding `from` to the one holding `to`, both included. */
function selectedLines(view: EditorView): { from: number; text: string }[] {
  const { doc, selection } = view.state;
  const { from, to } = selection.main;
  const lines = [];
  for (let n = doc.lineAt(from).number, last = doc.lineAt(to).number; n <= last; n++) {
    const line = doc.line(n);
    lines.push({ from: line.from, text: line.text });
  }
  return lines;
}

function apply(view: EditorView, changes: ChangeSpec, selection?: TransactionSpec['selection']): void {
  view.dispatch({ changes, selection, userEvent: 'input' });
  view.focus();
}

/**
 * Applies markers added at or taken from line starts. A caret where a marker goes in ends after it,
 * so typing goes on past the marker (the plain mapping keeps it in front); selections map as ever.
 */
function applyToLineStarts(view: EditorView, spec: ChangeSpec): void {
  const changes = view.state.changes(spec);
  apply(view, changes, view.state.selection.map(changes, 1));
}

export function wrapSelection(before: string, after = before): void {
  const view = editableEditor();
  if (!view) return;
  const { from, to } = view.state.selection.main;
  const selected = view.state.sliceDoc(from, to);
  const start = from + before.length;
  apply(view, { from, to, insert: before + selected + after }, { anchor: start, head: start + selected.length });
}

export function toggleLinePrefix(prefix: string): void {
  const view = editableEditor();
  if (!view) return;
  const lines = selectedLines(view);
  const remove = lines.every((line) => line.text.startsWith(prefix));
  applyToLineStarts(
    view,
    lines.map((line) => (remove ? { from: line.from, to: line.from + prefix.length } : { from: line.from, insert: prefix })),
  );
}

export function toggleNumberedList(): void {
  const view = editableEditor();
  if (!view) return;
  const lines = selectedLines(view);
  const matches = lines.map((line) => NUMBERED.exec(line.text));
  applyToLineStarts(
    view,
    matches.every((match) => match !== null)
      ? lines.map((line, i) => ({ from: line.from, to: line.from + matches[i]![0].length }))
      : lines.map((line, i) => ({ from: line.from, insert: `${i + 1}. ` })),
  );
}

export function insertAtSelection(text: string, offset = text.length): void {
  const view = editableEditor();
  if (!view) return;
  const { from, to } = view.state.selection.main;
  apply(view, { from, to, insert: text }, { anchor: from + offset, head: from + offset });
}
