// The visible side of prediction: the inline ghost suggestion and the jump hint, each a state
// field fed by one effect. What to suggest is decided elsewhere; these only hold and draw it.
import { StateEffect, StateField, type EditorState, type StateEffectType, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import type { JumpKind } from './heuristics';

export interface GhostSuggestion {
  /** The suggested continuation, never empty. */
  text: string;
  /** Where it is drawn and would be inserted. */
  from: number;
}

export interface JumpHintRange {
  from: number;
  to: number;
  kind: JumpKind;
}

export const setGhostText = StateEffect.define<GhostSuggestion | null>();
export const setJumpHint = StateEffect.define<JumpHintRange | null>();

const GHOST_WRAP_STYLE = 'display:inline-block;vertical-align:baseline';
const GHOST_CARET_STYLE =
  'display:inline-block;width:2px;height:15px;background:var(--accent);vertical-align:-2px;margin:0 1px 0 0;border-radius:1px;animation:ct 1.1s steps(1) infinite';
const GHOST_TEXT_STYLE = 'color:var(--ghost);font-style:italic;white-space:pre';
const JUMP_OUTLINE_STYLE = 'outline:1px solid var(--accent-soft);border-radius:3px;outline-offset:1px';
const JUMP_MARKER_STYLE =
  "color:var(--dimmer);font:600 11px 'JetBrains Mono',monospace;opacity:.85;margin-left:2px;vertical-align:baseline";

/** The style attribute is set as written so the browser keeps it verbatim. */
function span(className: string, style: string, text = ''): HTMLSpanElement {
  const el = document.createElement('span');
  el.className = className;
  el.setAttribute('style', style);
  el.textContent = text;
  return el;
}

function firstEffect<T>(tr: Transaction, type: StateEffectType<T>): StateEffect<T> | undefined {
  return tr.effects.find((e): e is StateEffect<T> => e.is(type));
}

export class GhostTextWidget extends WidgetType {
  constructor(readonly text: string) {
    super();
  }

  eq(other: GhostTextWidget): boolean {
    return other.text === this.text;
  }

  toDOM(): HTMLElement {
    const wrap = span('cm-tovren-ghost-wrap', GHOST_WRAP_STYLE);
    wrap.append(span('cm-tovren-ghost-caret', GHOST_CARET_STYLE), span('cm-tovren-ghost-text', GHOST_TEXT_STYLE, this.text));
    return wrap;
  }

  // Clicks on the suggestion place the caret as they would on the text.
  ignoreEvent(): boolean {
    return false;
  }
}

/** The "⇥" marker; the editor ignores events on it (the widget default). */
export class JumpHintWidget extends WidgetType {
  eq(): boolean {
    return true;
  }

  toDOM(): HTMLElement {
    return span('cm-tovren-jump-hint', JUMP_MARKER_STYLE, '⇥');
  }
}

/** The suggestion after a transaction that carries no `setGhostText`. */
function followGhost(suggestion: GhostSuggestion, tr: Transaction): GhostSuggestion | null {
  if (!tr.docChanged) {
    const movedAway = tr.selection !== undefined && tr.selection.main.head !== suggestion.from;
    return movedAway ? null : suggestion;
  }
  // Only typing exactly the next characters of the suggestion, at its start, keeps the rest.
  const changes: { fromA: number; toA: number; inserted: string }[] = [];
  tr.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    changes.push({ fromA, toA, inserted: inserted.toString() });
  });
  if (changes.length !== 1) return null;
  const [{ fromA, toA, inserted }] = changes;
  if (fromA !== suggestion.from || toA !== fromA || !inserted || !suggestion.text.startsWith(inserted)) return null;
  const rest = suggestion.text.slice(inserted.length);
  return rest ? { text: rest, from: suggestion.from + inserted.length } : null;
}

export const ghostTextField = StateField.define<GhostSuggestion | null>({
  create: () => null,
  update(value, tr) {
    const set = firstEffect(tr, setGhostText);
    if (set) return set.value;
    return value && followGhost(value, tr);
  },
  provide: (field) =>
    EditorView.decorations.from(field, (suggestion): DecorationSet =>
      suggestion
        ? Decoration.set(Decoration.widget({ widget: new GhostTextWidget(suggestion.text), side: 1 }).range(suggestion.from))
        : Decoration.none,
    ),
});

/** The hint limited to the document, so a stale or overlong hint can neither throw nor select past the end. */
function clampHint(hint: JumpHintRange, docLength: number): { start: number; end: number } {
  const start = Math.min(Math.max(hint.from, 0), docLength);
  const end = Math.min(Math.max(hint.to, start), docLength);
  return { start, end };
}

function jumpHintDecorations(state: EditorState): DecorationSet {
  const hint = state.field(jumpHintField);
  if (!hint) return Decoration.none;
  const { start, end } = clampHint(hint, state.doc.length);
  const marker = Decoration.widget({ widget: new JumpHintWidget(), side: 1 }).range(end);
  if (end === start) return Decoration.set(marker);
  return Decoration.set([Decoration.mark({ attributes: { style: JUMP_OUTLINE_STYLE } }).range(start, end), marker]);
}

export const jumpHintField: StateField<JumpHintRange | null> = StateField.define<JumpHintRange | null>({
  create: () => null,
  update(value, tr) {
    const set = firstEffect(tr, setJumpHint);
    if (set) return set.value;
    return tr.docChanged || tr.selection ? null : value;
  },
  provide: (field) => EditorView.decorations.compute([field], jumpHintDecorations),
});

function ghostOf(view: EditorView): GhostSuggestion | null {
  return view.state.field(ghostTextField, false) ?? null;
}

function hintOf(view: EditorView): JumpHintRange | null {
  return view.state.field(jumpHintField, false) ?? null;
}

export function acceptGhostText(view: EditorView): boolean {
  const suggestion = ghostOf(view);
  if (!suggestion) return false;
  const { text, from } = suggestion;
  view.dispatch({
    changes: { from, insert: text },
    selection: { anchor: from + text.length },
    effects: setGhostText.of(null),
    userEvent: 'input.complete',
  });
  return true;
}

export function dismissGhostText(view: EditorView): boolean {
  if (!ghostOf(view)) return false;
  view.dispatch({ effects: setGhostText.of(null) });
  return true;
}

export function clearGhostText(view: EditorView): void {
  dismissGhostText(view);
}

export function showGhostText(view: EditorView, text: string): void {
  if (!text) return;
  view.dispatch({ effects: setGhostText.of({ text, from: view.state.selection.main.head }) });
}

export function jumpToHint(view: EditorView): boolean {
  const hint = hintOf(view);
  if (!hint) return false;
  const { start, end } = clampHint(hint, view.state.doc.length);
  view.dispatch({ selection: { anchor: start, head: end }, effects: setJumpHint.of(null), scrollIntoView: true });
  view.focus();
  return true;
}

export function clearJumpHint(view: EditorView): void {
  if (hintOf(view)) view.dispatch({ effects: setJumpHint.of(null) });
}
