// The look of every code editor, written only in the stylesheet's custom properties: a change of
// app theme or accent swaps the properties on the document element and every open editor follows
// without being rebuilt or reconfigured. One theme and one highlight style serve all editors, so
// creating an editor adds no style rules.
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { tags as t } from '@lezer/highlight';

const EDITOR_FONT = "'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, monospace";
const INTERFACE_FONT = "'Patrick Hand', system-ui, sans-serif";

// Several selectors repeat the base theme's focused forms so these rules outrank them whether the
// editor has the focus or not.
const editorTheme = EditorView.theme(
  {
    '&': { color: 'var(--text)', backgroundColor: 'var(--bg)', height: '100%', fontSize: '13.5px' },
    '&.cm-focused': { outline: 'none' },
    '.cm-scroller': { fontFamily: EDITOR_FONT, lineHeight: '24px', overflow: 'auto', touchAction: 'manipulation' },
    '.cm-content': { caretColor: 'var(--accent)', padding: '12px 0 40px' },
    '.cm-cursor, &.cm-focused > .cm-scroller > .cm-cursorLayer .cm-cursor': { borderLeft: '2px solid var(--accent)' },
    '.cm-selectionBackground, &.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-content ::selection':
      { background: 'var(--accent-soft)' },
    '.cm-activeLine': { backgroundColor: 'var(--line)', boxShadow: 'inset 2px 0 0 var(--accent)' },
    '.cm-gutters': {
      backgroundColor: 'var(--bg)',
      color: 'var(--dimmer)',
      border: 'none',
      fontFamily: EDITOR_FONT,
      fontSize: '13.5px',
    },
    '.cm-lineNumbers .cm-gutterElement': {
      minWidth: '42px',
      padding: '0 18px 0 0',
      textAlign: 'right',
      color: 'var(--dimmer)',
    },
    '.cm-matchingBracket, &.cm-focused .cm-matchingBracket': { backgroundColor: 'var(--accent-soft)', outline: 'none' },
    '.cm-panels': { backgroundColor: 'var(--panel)', color: 'var(--text)', zIndex: 6 },
    '.cm-panels-top': { borderBottom: '1px solid var(--border)', boxShadow: 'var(--win-shadow)' },
    '.cm-panels-bottom': { borderTop: '1px solid var(--border)' },
    '.cm-panel.cm-search': {
      position: 'relative',
      display: 'flex',
      flexWrap: 'wrap',
      alignItems: 'center',
      gap: '7px',
      padding: '10px 44px 10px 12px',
      backgroundColor: 'var(--panel)',
      // One wrapping row: the panel's own line break would split find and replace.
      '& br': { display: 'none' },
      '& .cm-textfield': {
        fontFamily: EDITOR_FONT,
        fontSize: '13px',
        color: 'var(--text)',
        backgroundColor: 'var(--bg)',
        border: '1px solid var(--border)',
        borderRadius: '7px',
        padding: '6px 10px',
        minWidth: '150px',
        margin: '0',
        outline: 'none',
      },
      '& .cm-textfield:focus': { borderColor: 'var(--accent)', boxShadow: '0 0 0 2px var(--accent-soft)' },
      '& .cm-textfield::placeholder': { color: 'var(--dimmer)' },
      '& button, & .cm-button': {
        fontFamily: INTERFACE_FONT,
        fontSize: '13.5px',
        color: 'var(--text)',
        backgroundColor: 'var(--panel2)',
        backgroundImage: 'none',
        border: '1px solid var(--border)',
        borderRadius: '7px',
        padding: '6px 12px',
        margin: '0',
        cursor: 'pointer',
        transition: 'background-color 0.12s, color 0.12s, border-color 0.12s',
      },
      // The same dark label on the accent in both app themes.
      '& button:hover, & .cm-button:hover': {
        backgroundColor: 'var(--accent)',
        borderColor: 'var(--accent)',
        color: '#0d0f13',
      },
      '& label': {
        display: 'inline-flex',
        alignItems: 'center',
        gap: '5px',
        fontFamily: INTERFACE_FONT,
        fontSize: '13px',
        color: 'var(--dim)',
        userSelect: 'none',
        margin: '0',
      },
      '& input[type=checkbox]': {
        width: '14px',
        height: '14px',
        accentColor: 'var(--accent)',
        margin: '0',
        cursor: 'pointer',
      },
      '& button[name=close]': {
        position: 'absolute',
        top: '8px',
        right: '10px',
        width: '24px',
        height: '24px',
        padding: '0',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        fontSize: '18px',
        lineHeight: '1',
        color: 'var(--dim)',
        backgroundColor: 'transparent',
        backgroundImage: 'none',
        border: 'none',
        borderRadius: '6px',
        cursor: 'pointer',
      },
      '& button[name=close]:hover': { color: 'var(--text)', backgroundColor: 'var(--line)' },
    },
  },
  // Dark in both app themes: the library's dark defaults fill what this theme leaves unset.
  { dark: true },
);

const highlightStyle = HighlightStyle.define([
  { tag: [t.keyword, t.modifier, t.controlKeyword, t.operatorKeyword], color: 'var(--syn-kw)' },
  { tag: [t.function(t.variableName), t.function(t.propertyName), t.labelName], color: 'var(--syn-fn)' },
  { tag: [t.string, t.special(t.string), t.regexp], color: 'var(--syn-str)' },
  { tag: [t.number, t.bool, t.null, t.atom], color: 'var(--syn-num)' },
  { tag: [t.typeName, t.className, t.namespace, t.escape], color: 'var(--syn-type)' },
  { tag: [t.propertyName, t.attributeName], color: 'var(--syn-prop)' },
  { tag: [t.comment, t.lineComment, t.blockComment], color: 'var(--syn-com)', fontStyle: 'italic' },
  { tag: [t.variableName, t.definition(t.variableName)], color: 'var(--syn-var)' },
  { tag: [t.operator, t.punctuation, t.separator, t.bracket], color: 'var(--text)' },
  { tag: t.heading, color: 'var(--syn-fn)', fontWeight: '700' },
  { tag: [t.link, t.url], color: 'var(--syn-str)' },
  { tag: t.emphasis, fontStyle: 'italic' },
  { tag: t.strong, fontWeight: '700' },
  { tag: t.invalid, color: 'var(--del)' },
]);

export const editorThemeExtension: Extension = [editorTheme, syntaxHighlighting(highlightStyle)];
