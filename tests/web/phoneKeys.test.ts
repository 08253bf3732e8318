import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dropSelectionEvents, freshApp, type Store } from './freshApp';
import { keyboardOffset } from '../../web/shell/keyboardOffset';

type Insert = typeof import('../../web/shell/editorInsert');
type Keys = typeof import('../../web/shell/accessoryKeys');

let store: Store;
let insert: Insert;
let keys: Keys;

beforeEach(async () => {
  dropSelectionEvents();
  const app = await freshApp(async () => ({
    insert: await import('../../web/shell/editorInsert'),
    keys: await import('../../web/shell/accessoryKeys'),
  }));
  ({ store, insert, keys } = app);
});

afterEach(() => {
  store.currentEditor.value?.destroy();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('keyboardOffset', () => {
  it.each([
    { name: 'no keyboard', inner: 844, viewport: { height: 844, offsetTop: 0 }, offset: 0 },
    { name: 'a keyboard', inner: 844, viewport: { height: 500, offsetTop: 0 }, offset: 344 },
    { name: 'a keyboard with the viewport scrolled', inner: 844, viewport: { height: 500, offsetTop: 40 }, offset: 304 },
    { name: 'a viewport taller than the window', inner: 844, viewport: { height: 900, offsetTop: 0 }, offset: 0 },
    { name: 'no visual viewport', inner: 844, viewport: null, offset: 0 },
  ])('$name gives $offset', ({ inner, viewport, offset }) => {
    expect(keyboardOffset(inner, viewport)).toBe(offset);
  });
});

/** An editor on `doc` with the ranges given as [anchor, head] pairs, the last one main; answers the text with "|" at the caret. */
function editorOn(doc: string, ranges: [number, number][], readOnly = false): () => string {
  const view = new EditorView({
    parent: document.body.appendChild(document.createElement('div')),
    state: EditorState.create({
      doc,
      selection: EditorSelection.create(
        ranges.map(([anchor, head]) => EditorSelection.range(anchor, head)),
        ranges.length - 1,
      ),
      extensions: [EditorState.allowMultipleSelections.of(true), EditorState.readOnly.of(readOnly)],
    }),
  });
  store.currentEditor.value = view;
  return () => {
    const { selection } = view.state;
    const text = view.state.doc.toString();
    const shown = selection.ranges.length === 1 && selection.main.empty ? selection.main.head : -1;
    return shown < 0 ? `${text} (${selection.ranges.length} ranges)` : `${text.slice(0, shown)}|${text.slice(shown)}`;
  };
}

const keyLabelled = (label: string) => keys.accessoryKeys.find((key) => key.label === label)!;

describe('insertAtCursor', () => {
  it('has the 23 keys in bar order, the last nineteen inserting their label', () => {
    expect(keys.accessoryKeys.map((key) => key.label).join(' ')).toBe('{ } ( ) [ ] => < > = ; : " \' ` / \\ | & . _ - + * $ #');
    for (const key of keys.accessoryKeys.slice(4)) expect([key.text, key.caret]).toEqual([key.label, undefined]);
  });

  it.each([
    { label: '( )', doc: 'f(abc)', ranges: [[2, 5]], after: 'f((|))' },
    { label: '{ }', doc: 'x', ranges: [[1, 1]], after: 'x{|}' },
    { label: '[ ]', doc: 'ab', ranges: [[2, 0]], after: '[|]' },
    { label: '=>', doc: 'a', ranges: [[1, 1]], after: 'a=> |' },
    { label: ';', doc: 'a\nb', ranges: [[1, 1]], after: 'a;|\nb' },
    // Only the main selection takes the text; the others are dropped.
    { label: '"', doc: 'one two', ranges: [[0, 0], [4, 4]], after: 'one "|two' },
  ])('$label on $doc gives $after', ({ label, doc, ranges, after }) => {
    const shown = editorOn(doc, ranges as [number, number][]);
    const key = keyLabelled(label);
    insert.insertAtCursor(key.text, key.caret);
    expect(shown()).toBe(after);
  });

  it('changes nothing in a read-only editor, Tab included', () => {
    const shown = editorOn('shared', [[6, 6]], true);
    insert.insertAtCursor('()', 1);
    insert.pressTabKey();
    expect(shown()).toBe('shared|');
  });

  it('does nothing without an editor', () => {
    expect(() => {
      insert.insertAtCursor('x');
      insert.pressTabKey();
    }).not.toThrow();
  });
});
