import { afterEach, describe, expect, it } from 'vitest';
import { EditorSelection, EditorState, type TransactionSpec } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import {
  acceptGhostText,
  clearGhostText,
  clearJumpHint,
  dismissGhostText,
  ghostTextField,
  jumpHintField,
  jumpToHint,
  setGhostText,
  setJumpHint,
  showGhostText,
  type JumpHintRange,
} from '../../web/editor/ghostText';

const DOC = 'const a = 1;\n'.repeat(8).slice(0, 100);
const extensions = [EditorState.allowMultipleSelections.of(true), ghostTextField, jumpHintField];

function stateWith(effects: TransactionSpec['effects'], caret = 10): EditorState {
  const state = EditorState.create({ doc: DOC, extensions, selection: { anchor: caret } });
  return state.update({ effects }).state;
}

const ghost = (state: EditorState) => state.field(ghostTextField);
const hint = (state: EditorState) => state.field(jumpHintField);
const apply = (state: EditorState, ...specs: TransactionSpec[]) => specs.reduce((s, spec) => s.update(spec).state, state);
const type = (at: number, text: string): TransactionSpec => ({
  changes: { from: at, insert: text },
  selection: { anchor: at + text.length },
});

describe('ghostTextField', () => {
  const shown = () => stateWith(setGhostText.of({ text: 'log()', from: 10 }));

  it('starts empty', () => {
    expect(ghost(EditorState.create({ doc: DOC, extensions }))).toBeNull();
  });

  it('shortens while the suggestion is typed and empties when it is used up', () => {
    const afterL = apply(shown(), type(10, 'l'));
    expect(ghost(afterL)).toEqual({ text: 'og()', from: 11 });
    expect(ghost(apply(afterL, type(11, 'og')))).toEqual({ text: '()', from: 13 });
    expect(ghost(apply(afterL, type(11, 'og()')))).toBeNull();
  });

  it.each<[string, TransactionSpec]>([
    ['another letter', type(10, 'x')],
    ['the right letter elsewhere', type(9, 'l')],
    ['pasting the whole suggestion', type(10, 'log()')],
    ['pasting a longer text that begins with it', type(10, 'log();')],
    ['Backspace', { changes: { from: 9, to: 10 }, selection: { anchor: 9 } }],
    ['replacing the character after it with the right letter', { changes: { from: 10, to: 11, insert: 'l' } }],
    [
      'typing the right letter with two carets',
      {
        changes: [
          { from: 3, insert: 'l' },
          { from: 10, insert: 'l' },
        ],
        selection: EditorSelection.create([EditorSelection.cursor(4), EditorSelection.cursor(12)], 1),
      },
    ],
    ['moving the caret away', { selection: { anchor: 5 } }],
    ['selecting from the suggestion onwards', { selection: { anchor: 14, head: 12 } }],
  ])('is cleared by %s', (_name, spec) => {
    expect(ghost(apply(shown(), spec))).toBeNull();
  });

  it.each<[string, TransactionSpec]>([
    ['a selection that leaves the head at its start', { selection: { anchor: 2, head: 10 } }],
    ['a transaction without changes or selection', { effects: setJumpHint.of(null) }],
  ])('survives %s', (_name, spec) => {
    expect(ghost(apply(shown(), spec))).toEqual({ text: 'log()', from: 10 });
  });

  it('takes the first setGhostText of a transaction over everything else', () => {
    const next = apply(shown(), {
      ...type(10, 'l'),
      effects: [setGhostText.of({ text: 'other', from: 11 }), setGhostText.of(null)],
    });
    expect(ghost(next)).toEqual({ text: 'other', from: 11 });
    expect(ghost(apply(shown(), { effects: setGhostText.of(null) }))).toBeNull();
  });

  it('keeps multi-line suggestions across typed line breaks', () => {
    const state = stateWith(setGhostText.of({ text: '\n  return x;\n}', from: 10 }));
    expect(ghost(apply(state, type(10, '\n  ')))).toEqual({ text: 'return x;\n}', from: 13 });
  });
});

describe('jumpHintField', () => {
  const range: JumpHintRange = { from: 20, to: 25, kind: 'identifier' };
  const shown = () => stateWith(setJumpHint.of(range));

  it.each<[string, TransactionSpec]>([
    ['an edit far from it', type(90, 'x')],
    ['a selection change', { selection: { anchor: 3 } }],
    ['re-setting the same selection', { selection: { anchor: 10 } }],
  ])('is cleared by %s', (_name, spec) => {
    expect(hint(apply(shown(), spec))).toBeNull();
  });

  it('survives a transaction that neither edits nor selects', () => {
    expect(hint(apply(shown(), { effects: setGhostText.of(null) }))).toEqual(range);
  });

  it('takes the first setJumpHint of a transaction even when it edits', () => {
    const body: JumpHintRange = { from: 42, to: 42, kind: 'body' };
    expect(hint(apply(shown(), { ...type(1, 'x'), effects: [setJumpHint.of(body), setJumpHint.of(null)] }))).toEqual(body);
  });
});

describe('commands', () => {
  let view: EditorView | undefined;
  afterEach(() => view?.destroy());

  function viewWith(effects: TransactionSpec['effects'] = [], caret = 10): EditorView {
    view = new EditorView({ state: stateWith(effects, caret), parent: document.body });
    return view;
  }

  it('acceptGhostText inserts the suggestion, puts the caret after it, and then falls through', () => {
    const v = viewWith(setGhostText.of({ text: 'log()', from: 10 }));
    expect(acceptGhostText(v)).toBe(true);
    expect(v.state.sliceDoc(10, 15)).toBe('log()');
    expect(v.state.selection.main).toMatchObject({ anchor: 15, head: 15 });
    expect(ghost(v.state)).toBeNull();
    // A second Tab: nothing to accept, and no hint to jump to either.
    expect(acceptGhostText(v)).toBe(false);
    expect(jumpToHint(v)).toBe(false);
  });

  it('acceptGhostText clears a showing hint through its edit', () => {
    const v = viewWith([setGhostText.of({ text: 'x', from: 10 }), setJumpHint.of({ from: 30, to: 35, kind: 'identifier' })]);
    acceptGhostText(v);
    expect(hint(v.state)).toBeNull();
  });

  it('dismissGhostText clears a suggestion and answers whether there was one', () => {
    const v = viewWith(setGhostText.of({ text: 'log()', from: 10 }));
    expect(dismissGhostText(v)).toBe(true);
    expect(ghost(v.state)).toBeNull();
    expect(v.state.doc.toString()).toBe(DOC);
    expect(dismissGhostText(v)).toBe(false);
  });

  it.each([
    ['clearGhostText', clearGhostText],
    ['clearJumpHint', clearJumpHint],
    ['dismissGhostText', dismissGhostText],
    ['acceptGhostText', acceptGhostText],
    ['jumpToHint', jumpToHint],
  ])('%s with nothing showing dispatches nothing', (_name, command) => {
    const v = viewWith();
    const before = v.state;
    command(v);
    expect(v.state).toBe(before);
  });

  it('clearGhostText and clearJumpHint clear what is showing', () => {
    const v = viewWith([setGhostText.of({ text: 'a', from: 10 }), setJumpHint.of({ from: 1, to: 2, kind: 'todo' })]);
    clearGhostText(v);
    clearJumpHint(v);
    expect([ghost(v.state), hint(v.state)]).toEqual([null, null]);
  });

  it('showGhostText places the text at the head of the main selection', () => {
    const v = viewWith([], 10);
    v.dispatch({ selection: EditorSelection.create([EditorSelection.cursor(2), EditorSelection.range(30, 40)], 1) });
    showGhostText(v, 'abc');
    expect(ghost(v.state)).toEqual({ text: 'abc', from: 40 });
  });

  it('showGhostText with an empty text leaves the current suggestion alone', () => {
    const v = viewWith(setGhostText.of({ text: 'log()', from: 10 }));
    const before = v.state;
    showGhostText(v, '');
    expect(v.state).toBe(before);
  });

  it.each<[string, JumpHintRange, { anchor: number; head: number }]>([
    ['a body hint puts the caret between the brackets', { from: 42, to: 42, kind: 'body' }, { anchor: 42, head: 42 }],
    ['an identifier hint selects it', { from: 20, to: 25, kind: 'identifier' }, { anchor: 20, head: 25 }],
    ['a hint past the end is clamped', { from: 95, to: 120, kind: 'todo' }, { anchor: 95, head: 100 }],
    ['a hint wholly past the end becomes the end', { from: 150, to: 160, kind: 'todo' }, { anchor: 100, head: 100 }],
    ['a reversed hint selects nothing', { from: 30, to: 20, kind: 'identifier' }, { anchor: 30, head: 30 }],
  ])('jumpToHint: %s', (_name, range, selected) => {
    const v = viewWith(setJumpHint.of(range));
    expect(jumpToHint(v)).toBe(true);
    expect(v.state.selection.main).toMatchObject(selected);
    expect(hint(v.state)).toBeNull();
    expect(v.state.doc.toString()).toBe(DOC);
  });

  it('commands on an editor without the fields answer false', () => {
    view = new EditorView({ doc: DOC, parent: document.body });
    expect([acceptGhostText(view), dismissGhostText(view), jumpToHint(view)]).toEqual([false, false, false]);
  });
});
