import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { searchPanelOpen } from '@codemirror/search';
import {
  JUMP_HINT_DEBOUNCE_MS,
  PREDICT_DEBOUNCE_MS,
  cancelEditorTimers,
  createEditor,
  createEditorForPath,
  openEditorSearch,
  setCollabExtension,
  setEditorEditable,
  setEditorLanguage,
} from '../../web/editor/createEditor';
import { paneReplacement } from '../../web/editor/changeGuard';
import { ghostTextField, jumpHintField, setJumpHint, showGhostText, type JumpHintRange } from '../../web/editor/ghostText';
import type { LanguageId } from '../../web/editor/languages';
import type { PredictionRequest } from '../../web/editor/prediction';
import type { CursorPosition } from '../../web/shell/store';

// The dispatcher is replaced so each test decides what answers and when.
const predictions = vi.hoisted(() => ({
  requests: [] as PredictionRequest[],
  answer: (_request: PredictionRequest): Promise<string> => Promise.resolve(''),
}));

vi.mock('../../web/editor/prediction', () => ({
  requestPrediction: (request: PredictionRequest) => {
    predictions.requests.push(request);
    return predictions.answer(request);
  },
}));

let view: EditorView;
let cursors: CursorPosition[];
let docChanges: number;

function make(doc: string, caret = 0, language: LanguageId = 'typescript'): EditorView {
  view = createEditor({
    parent: document.body.appendChild(document.createElement('div')),
    doc,
    language,
    onCursor: (position) => cursors.push(position),
    onDocChange: () => docChanges++,
  });
  view.dispatch({ selection: { anchor: caret } });
  return view;
}

/** Types at the caret, as the keyboard would. */
function type(text: string): void {
  const at = view.state.selection.main.head;
  view.dispatch({ changes: { from: at, insert: text }, selection: { anchor: at + text.length }, userEvent: 'input.type' });
}

/** Presses a key in the editor; answers whether the editor handled it. */
function press(key: string): boolean {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  view.contentDOM.dispatchEvent(event);
  return event.defaultPrevented;
}

function answerLater(): (text: string) => void {
  let resolve: (text: string) => void = () => {};
  predictions.answer = () => new Promise((r) => (resolve = r));
  return (text) => resolve(text);
}

const ghost = () => view.state.field(ghostTextField);
const hint = () => view.state.field(jumpHintField);
const selection = () => ({ anchor: view.state.selection.main.anchor, head: view.state.selection.main.head });
const showHint = (range: JumpHintRange) => view.dispatch({ effects: setJumpHint.of(range) });
const wait = (ms: number) => vi.advanceTimersByTimeAsync(ms);

beforeEach(() => {
  vi.useFakeTimers();
  predictions.requests = [];
  predictions.answer = () => Promise.resolve('');
  cursors = [];
  docChanges = 0;
});

afterEach(() => {
  cancelEditorTimers(view);
  view.destroy();
  document.body.replaceChildren();
  vi.useRealTimers();
});

describe('prediction timer', () => {
  it('asks once, after the last edit of a burst, and shows the answer at the caret', async () => {
    predictions.answer = () => Promise.resolve(';');
    make('const total = 1\n', 15);
    for (const ch of '234') {
      type(ch);
      await wait(PREDICT_DEBOUNCE_MS - 1);
    }
    expect(predictions.requests).toEqual([]);
    await wait(1);
    expect(predictions.requests).toHaveLength(1);
    expect(predictions.requests[0].prefix).toBe('const total = 1234');
    expect(ghost()).toEqual({ text: ';', from: 18 });
  });

  it.each<[string, () => void]>([
    ['the caret moved', () => view.dispatch({ selection: { anchor: 3 } })],
    ['text was selected up to the caret', () => view.dispatch({ selection: { anchor: 3, head: 16 } })],
  ])('drops an answer when %s before it arrived', async (_name, move) => {
    const answer = answerLater();
    make('const total = 1\n', 15);
    type('2');
    await wait(PREDICT_DEBOUNCE_MS);
    move();
    answer('abc');
    await wait(0);
    expect(ghost()).toBeNull();
  });

  it('with a selection when the timers fire, asks nothing and hints nothing', async () => {
    make('let count = 0;\ncount += 1;\n', 9);
    type('x');
    view.dispatch({ selection: { anchor: 4, head: 10 } });
    await wait(JUMP_HINT_DEBOUNCE_MS);
    expect(predictions.requests).toEqual([]);
    expect(hint()).toBeNull();
  });

  const letters = (length: number) => Array.from({ length }, (_, i) => String.fromCharCode(97 + (i % 26))).join('');

  // Rows: document length and caret after typing one character, then the lengths sent.
  it.each<[string, number, number, number, number]>([
    ['100 characters, caret at 90', 100, 90, 90, 10],
    ['3,000 characters, caret at 2,500', 3000, 2500, 2000, 500],
    ['the caret near the start', 1000, 1, 1, 500],
  ])('sends the text around the caret: %s', async (_name, length, head, prefixLength, suffixLength) => {
    make(letters(length - 1), head - 1, 'python');
    // A later language choice changes highlighting only, not what predictions are asked for.
    setEditorLanguage(view, []);
    type('#');
    await wait(PREDICT_DEBOUNCE_MS);
    const text = view.state.doc.toString();
    expect(predictions.requests).toEqual([
      { prefix: text.slice(head - prefixLength, head), suffix: text.slice(head, head + suffixLength), language: 'python' },
    ]);
  });

  it('asks with the language detected from the path', async () => {
    view = createEditorForPath(document.body.appendChild(document.createElement('div')), 'tools/run.py', 'x = 1', undefined, undefined);
    view.dispatch({ changes: { from: 5, insert: '2' }, selection: { anchor: 6 } });
    await wait(PREDICT_DEBOUNCE_MS);
    expect(predictions.requests.map((r) => r.language)).toEqual(['python']);
  });

  it('ignores a failed request', async () => {
    predictions.answer = () => Promise.reject(new Error('offline'));
    make('a', 1);
    type('b');
    await wait(JUMP_HINT_DEBOUNCE_MS);
    expect(ghost()).toBeNull();
  });

  it.each<[string, string, string | null, JumpHintRange | null]>([
    ['an empty answer leaves the hint in place', '', null, { from: 7, to: 7, kind: 'body' }],
    ['a late suggestion replaces the hint', ' + 1', ' + 1', null],
  ])('after a hint was shown, %s', async (_name, text, shownText, hintAfter) => {
    const answer = answerLater();
    make('x\nrun(); f()', 1);
    type('y');
    await wait(JUMP_HINT_DEBOUNCE_MS);
    expect(hint()).toEqual({ from: 7, to: 7, kind: 'body' });
    answer(text);
    await wait(0);
    expect(ghost()?.text ?? null).toBe(shownText);
    expect(hint()).toEqual(hintAfter);
  });
});

describe('jump-hint timer', () => {
  it('marks the next whole-word use of the identifier just typed', async () => {
    make('\nfoo(countdown, count)', 0);
    type('count');
    await wait(JUMP_HINT_DEBOUNCE_MS);
    expect(hint()).toEqual({ from: 21, to: 26, kind: 'identifier' });
  });

  it('shows no hint while a suggestion is showing', async () => {
    predictions.answer = () => Promise.resolve('()');
    make('\nfoo(count)', 0);
    type('count');
    await wait(JUMP_HINT_DEBOUNCE_MS);
    expect(ghost()).toEqual({ text: '()', from: 5 });
    expect(hint()).toBeNull();
  });

  it('clears a hint still showing when nothing is found', async () => {
    make('abc', 3);
    type('d');
    showHint({ from: 0, to: 2, kind: 'identifier' });
    await wait(JUMP_HINT_DEBOUNCE_MS);
    expect(hint()).toBeNull();
  });
});

describe('caret and keys', () => {
  it.each<[string, () => void, CursorPosition]>([
    ['line 3, column 5', () => view.dispatch({ selection: { anchor: 8 } }), { ln: 3, col: 5 }],
    ['the start of the document', () => view.dispatch({ selection: { anchor: 0 } }), { ln: 1, col: 1 }],
    ['after typing on line 2', () => view.dispatch({ changes: { from: 2, insert: 'xy' }, selection: { anchor: 4 } }), { ln: 2, col: 3 }],
  ])('reports %s counted from 1', (_name, act, position) => {
    make('a\nb\nabcdefgh', 5);
    act();
    expect(cursors.at(-1)).toEqual(position);
  });

  it.each<[string, () => void, CursorPosition]>([
    ['an arrow key', () => expect(press('ArrowRight')).toBe(true), { ln: 1, col: 11 }],
    ['a click on the caret itself', () => view.dispatch({ selection: { anchor: 9 } }), { ln: 1, col: 10 }],
  ])('%s clears the suggestion and the hint and still reports the caret', (_name, move, position) => {
    make('let count = 0;\ncount += 1;\n', 9);
    showGhostText(view, ' = 2');
    showHint({ from: 15, to: 20, kind: 'identifier' });
    move();
    expect([ghost(), hint()]).toEqual([null, null]);
    expect(cursors.at(-1)).toEqual(position);
  });

  it.each<[string, () => void, string, { anchor: number; head: number }, boolean]>([
    ['a suggestion is inserted', () => showGhostText(view, '.length'), 'let items = list.length;', { anchor: 23, head: 23 }, true],
    ['a hint is selected', () => showHint({ from: 4, to: 9, kind: 'identifier' }), 'let items = list;', { anchor: 4, head: 9 }, true],
    ['with neither, Tab is left to the browser', () => {}, 'let items = list;', { anchor: 16, head: 16 }, false],
  ])('Tab: %s', (_name, prepare, doc, after, handled) => {
    make('let items = list;', 16);
    prepare();
    expect(press('Tab')).toBe(handled);
    expect(view.state.doc.toString()).toBe(doc);
    expect(selection()).toEqual(after);
  });

  it('counts every document change as an edit, whatever made it', () => {
    make('a', 1);
    type('b');
    view.dispatch({ changes: { from: 0, insert: 'remote ' } });
    showGhostText(view, 'cd');
    press('Tab');
    view.dispatch({ selection: { anchor: 0 } });
    expect(docChanges).toBe(3);
  });
});

describe('compartments', () => {
  it('read-only refuses edits and drops a suggestion; editable again keeps the document', async () => {
    make('const a = 1', 11);
    showGhostText(view, ';');
    setEditorEditable(view, false);
    expect(view.contentDOM.getAttribute('contenteditable')).toBe('false');
    expect(ghost()).toBeNull();
    press('Backspace');
    // A change that is let through (the collaboration binding's own) still arrives, but a reader
    // is not offered suggestions for it.
    view.dispatch({ changes: { from: 0, insert: '// ' }, annotations: paneReplacement.of(true) });
    await wait(JUMP_HINT_DEBOUNCE_MS);
    expect(predictions.requests).toEqual([]);
    expect(view.state.doc.toString()).toBe('// const a = 1');

    setEditorEditable(view, true);
    expect(view.contentDOM.getAttribute('contenteditable')).toBe('true');
    expect(view.state.doc.toString()).toBe('// const a = 1');
    press('Backspace');
    expect(view.state.doc.toString()).toBe('// const a = ');
  });

  it('leaves an editor it did not create alone', () => {
    make('', 0);
    const foreign = new EditorView({ state: EditorState.create({ doc: 'x' }) });
    const before = foreign.state;
    setEditorLanguage(foreign, []);
    setCollabExtension(foreign, []);
    setEditorEditable(foreign, false);
    expect(foreign.state).toBe(before);
    foreign.destroy();
  });
});

describe('lifecycle and search', () => {
  it('cancelEditorTimers stops both timers for good', async () => {
    make('\nfoo(count)', 0);
    type('count');
    cancelEditorTimers(view);
    type('s');
    await wait(JUMP_HINT_DEBOUNCE_MS);
    expect(predictions.requests).toEqual([]);
    expect(hint()).toBeNull();
  });

  it('openEditorSearch opens the panel at the top, and again only focuses its field', () => {
    make('find me', 0);
    openEditorSearch(view);
    openEditorSearch(view);
    expect(searchPanelOpen(view.state)).toBe(true);
    const fields = view.dom.querySelectorAll('.cm-panels-top .cm-search [name=search]');
    expect(fields).toHaveLength(1);
    expect(document.activeElement).toBe(fields[0]);
  });
});
