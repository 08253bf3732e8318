// Builds the code editor of one file: its extensions in the order that decides which key binding
// wins, the compartments that other modules reconfigure later, and the two debounce timers that
// ask for a suggestion and a jump target after the last edit.
import { closeBrackets, closeBracketsKeymap } from '@codemirror/autocomplete';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { bracketMatching } from '@codemirror/language';
import { highlightSelectionMatches, openSearchPanel, search, searchKeymap } from '@codemirror/search';
import { Annotation, Compartment, EditorState, type ChangeSpec, type Extension, type StateEffect, type Text } from '@codemirror/state';
import { drawSelection, EditorView, highlightActiveLine, keymap, lineNumbers } from '@codemirror/view';
import type { CursorPosition } from '../shell/store';
import { readOnlyChangeFilter } from './changeGuard';
import { editorThemeExtension } from './editorTheme';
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
} from './ghostText';
import { markFirstEditorPaint } from './firstPaintMark';
import { findJumpTarget } from './heuristics';
import { detectLanguage, type LanguageId } from './languages';
import { requestPrediction } from './prediction';

export const PREDICT_DEBOUNCE_MS = 320;
export const JUMP_HINT_DEBOUNCE_MS = 420;
export const PREDICT_PREFIX_CHARS = 2000;
export const PREDICT_SUFFIX_CHARS = 500;
export const JUMP_PREFIX_CHARS = 200;
export const JUMP_LOOKAHEAD_CHARS = 4000;

export interface EditorOptions {
  /** The element that receives the editor. */
  parent: HTMLElement;
  doc: string;
  language: LanguageId;
  onCursor?: (position: CursorPosition) => void;
  /**
   * Called after every document change, whatever made it; `edit` is false for a text taken from
   * outside the editor (`takeOutsideText`).
   */
  onDocChange?: (edit: boolean) => void;
}

interface EditorCompartments {
  language: Compartment;
  collab: Compartment;
  editable: Compartment;
  history: Compartment;
}

/** Marks the change of `takeOutsideText`. */
const outsideText = Annotation.define<true>();

const compartmentsOf = new WeakMap<EditorView, EditorCompartments>();
const timerCancels = new WeakMap<EditorView, () => void>();

// Tab and Escape come before every other key binding.
const predictionKeymap = keymap.of([
  { key: 'Tab', run: acceptGhostText },
  { key: 'Tab', run: jumpToHint },
  { key: 'Escape', run: dismissGhostText },
]);

// The search keys end with Mod-d (select the next occurrence, the web view's default prevented).
const standardKeymap = keymap.of([...closeBracketsKeymap, ...searchKeymap, ...defaultKeymap, ...historyKeymap]);

// Read-only as well as not editable, so commands such as the search panel's replace refuse too;
// the change filter also stops what dispatches changes without asking (toolbar, accessory keys).
function editableExtension(editable: boolean): Extension {
  if (editable) return [EditorView.editable.of(true), EditorState.readOnly.of(false)];
  return [EditorView.editable.of(false), EditorState.readOnly.of(true), readOnlyChangeFilter];
}

function caretPosition(state: EditorState): CursorPosition {
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  return { ln: line.number, col: head - line.from + 1 };
}

/** The caret a request is made for: none with a selection, or in an editor that refuses edits. */
function requestCaret(state: EditorState): number | null {
  const main = state.selection.main;
  return main.empty && !state.readOnly ? main.head : null;
}

/** Up to `before` characters before `head` and up to `after` after it. */
function textAround(doc: Text, head: number, before: number, after: number): [string, string] {
  return [doc.sliceString(Math.max(0, head - before), head), doc.sliceString(head, Math.min(doc.length, head + after))];
}

async function predict(view: EditorView, language: LanguageId): Promise<void> {
  const head = requestCaret(view.state);
  if (head === null) return;
  const [prefix, suffix] = textAround(view.state.doc, head, PREDICT_PREFIX_CHARS, PREDICT_SUFFIX_CHARS);
  let text: string;
  try {
    text = await requestPrediction({ prefix, suffix, language });
  } catch {
    return;
  }
  // Only the caret is compared: an answer for another place would be inserted in the wrong spot.
  if (!text || requestCaret(view.state) !== head) return;
  clearJumpHint(view);
  showGhostText(view, text);
}

function hintJump(view: EditorView): void {
  const { state } = view;
  const head = requestCaret(state);
  if (head === null || state.field(ghostTextField, false)) return;
  const target = findJumpTarget(...textAround(state.doc, head, JUMP_PREFIX_CHARS, JUMP_LOOKAHEAD_CHARS));
  if (!target) {
    clearJumpHint(view);
    return;
  }
  const from = head + target.delta;
  view.dispatch({ effects: setJumpHint.of({ from, to: from + target.length, kind: target.kind }) });
}

/**
 * The two timers of one editor. Once cancelled they stay stopped: the editor is being torn down,
 * and a timer started after that could no longer be cancelled.
 */
function predictionTimers(language: LanguageId) {
  let predictTimer: ReturnType<typeof setTimeout> | undefined;
  let jumpTimer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;
  return {
    restart(view: EditorView): void {
      if (stopped) return;
      clearTimeout(predictTimer);
      predictTimer = setTimeout(() => void predict(view, language), PREDICT_DEBOUNCE_MS);
      clearTimeout(jumpTimer);
      jumpTimer = setTimeout(() => hintJump(view), JUMP_HINT_DEBOUNCE_MS);
    },
    cancel(): void {
      stopped = true;
      clearTimeout(predictTimer);
      clearTimeout(jumpTimer);
    },
  };
}

export function createEditor({ parent, doc, language, onCursor, onDocChange }: EditorOptions): EditorView {
  const compartments: EditorCompartments = {
    language: new Compartment(),
    collab: new Compartment(),
    editable: new Compartment(),
    history: new Compartment(),
  };
  const timers = predictionTimers(language);

  // Every document change counts as an edit: typing, an accepted suggestion, a restored version,
  // a change applied for a collaborator; all but a text taken from outside the editor.
  const updateListener = EditorView.updateListener.of((update) => {
    if (update.selectionSet || update.docChanged) onCursor?.(caretPosition(update.state));
    if (update.docChanged) {
      const edit = !update.transactions.some((transaction) => transaction.annotation(outsideText));
      onDocChange?.(edit);
      if (edit) timers.restart(update.view);
    } else if (update.selectionSet) {
      clearGhostText(update.view);
      clearJumpHint(update.view);
    }
  });

  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc,
      extensions: [
        lineNumbers(),
        compartments.history.of(history()),
        highlightActiveLine(),
        bracketMatching(),
        closeBrackets(),
        EditorState.allowMultipleSelections.of(true),
        drawSelection(),
        search({ top: true }),
        highlightSelectionMatches(),
        ghostTextField,
        jumpHintField,
        predictionKeymap,
        standardKeymap,
        compartments.language.of([]),
        compartments.collab.of([]),
        compartments.editable.of(editableExtension(true)),
        editorThemeExtension,
        EditorView.lineWrapping,
        updateListener,
      ],
    }),
  });
  compartmentsOf.set(view, compartments);
  timerCancels.set(view, timers.cancel);
  markFirstEditorPaint();
  return view;
}

export function createEditorForPath(
  parent: HTMLElement,
  path: string,
  doc: string,
  onCursor?: (position: CursorPosition) => void,
  onDocChange?: (edit: boolean) => void,
): EditorView {
  return createEditor({ parent, doc, language: detectLanguage(path, doc), onCursor, onDocChange });
}

/** Does nothing for a view this module did not create. */
function reconfigure(view: EditorView, which: keyof EditorCompartments, extension: Extension, ...also: StateEffect<unknown>[]): void {
  const compartment = compartmentsOf.get(view)?.[which];
  if (compartment) view.dispatch({ effects: [compartment.reconfigure(extension), ...also] });
}

export function setEditorLanguage(view: EditorView, extension: Extension): void {
  reconfigure(view, 'language', extension);
}

export function setCollabExtension(view: EditorView, extension: Extension): void {
  reconfigure(view, 'collab', extension);
}

/** An editor that refuses edits also drops a suggestion or hint it shows, so nothing can insert it. */
export function setEditorEditable(view: EditorView, editable: boolean): void {
  const drop = editable ? [] : [setGhostText.of(null), setJumpHint.of(null)];
  reconfigure(view, 'editable', editableExtension(editable), ...drop);
}

/** Stops both timers for good; a request already sent still answers, into a view that is gone. */
export function cancelEditorTimers(view: EditorView): void {
  timerCancels.get(view)?.();
  timerCancels.delete(view);
}

/**
 * Puts in the editor, with `changes`, a text its file holds outside it (on disk): no edit, and the
 * undo history starts again after it, so undoing cannot bring back the text it replaced.
 */
export function takeOutsideText(view: EditorView, changes: ChangeSpec): void {
  const { history: compartment } = compartmentsOf.get(view) as EditorCompartments;
  // The history goes with the change, and comes back empty after it.
  view.dispatch({ changes, effects: compartment.reconfigure([]), annotations: outsideText.of(true) });
  view.dispatch({ effects: compartment.reconfigure(history()) });
}

export function openEditorSearch(view: EditorView): void {
  openSearchPanel(view);
}
