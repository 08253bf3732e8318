import { EditorSelection, EditorState } from '@codemirror/state';
import { history, undo } from '@codemirror/commands';
import { EditorView } from '@codemirror/view';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dropSelectionEvents, freshApp, mount, step, unmount, type Store } from './freshApp';

type Edits = typeof import('../../web/editor/markdownEdits');

let store: Store;
let edits: Edits;
let toolbar: HTMLElement;

beforeEach(async () => {
  dropSelectionEvents();
  const app = await freshApp(async () => ({
    edits: await import('../../web/editor/markdownEdits'),
    MarkdownToolbar: (await import('../../web/editor/MarkdownToolbar')).default,
  }));
  store = app.store;
  edits = app.edits;
  toolbar = await mount(<app.MarkdownToolbar />);
});

afterEach(async () => {
  store.currentEditor.value?.destroy();
  await unmount();
  vi.restoreAllMocks();
});

/**
 * An editor on `doc`, where "|" marks a bare caret and "[" … "]" a selection (anchor, then head).
 * Answers the document in the same notation.
 */
function editorOn(doc: string, readOnly = false): () => string {
  const caret = doc.indexOf('|');
  const text = doc.replace(/[|[\]]/g, '');
  const selection =
    caret >= 0 ? EditorSelection.cursor(caret) : EditorSelection.range(doc.indexOf('['), doc.indexOf(']') - 1);
  // Several ranges, as the real editor allows them.
  const extensions = [history(), EditorState.allowMultipleSelections.of(true), EditorState.readOnly.of(readOnly)];
  const view = new EditorView({
    parent: document.body.appendChild(document.createElement('div')),
    state: EditorState.create({ doc: text, selection, extensions }),
  });
  store.currentEditor.value = view;
  return () => {
    const { from, to } = view.state.selection.main;
    const d = view.state.doc.toString();
    return from === to ? `${d.slice(0, from)}|${d.slice(from)}` : `${d.slice(0, from)}[${d.slice(from, to)}]${d.slice(to)}`;
  };
}

const button = (title: string) => toolbar.querySelector<HTMLButtonElement>(`button[title="${title}"]`)!;
/** Presses the button; answers whether the press kept its default (the focus move) from happening. */
async function press(title: string): Promise<boolean> {
  const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
  await step(() => button(title).dispatchEvent(event));
  return event.defaultPrevented;
}

describe('the editing actions', () => {
  it.each([
    ['Bold on a bare caret', 'a |b', 'Bold', 'a **|**b'],
    ['Bold on a word', 'a [word] b', 'Bold', 'a **[word]** b'],
    ['Italic on a word', '[w]', 'Italic', '*[w]*'],
    ['Inline code on a caret', '|', 'Inline code', '`|`'],
    ['Link on a word', 'see [docs] now', 'Link', 'see [[docs]](url) now'],
    ['Link on a bare caret', 'x|', 'Link', 'x[|](url)'],
    ['Image on a word', 'a [pic] b', 'Image', 'a ![|alt](url) b'],
    ['Heading 1 on "# " removes it', '# Ti|tle', 'Heading 1', 'Ti|tle'],
    ['Heading 1 on a plain line adds it', 'Ti|tle', 'Heading 1', '# Ti|tle'],
    ['Heading 1 on "## " adds in front', '## Ti|tle', 'Heading 1', '# ## Ti|tle'],
    ['Heading 2 on a plain line', 'T|', 'Heading 2', '## T|'],
    ['Bullet list where two of three lines have it', '[- a\nb\n- c]', 'Bullet list', '- [- a\n- b\n- - c]'],
    ['Bullet list where all three have it', '[- a\n- b\n- c]', 'Bullet list', '[a\nb\nc]'],
    ['Bullet list includes blank lines', '[a\n\nb]', 'Bullet list', '- [a\n- \n- b]'],
    ['a selection ending at the start of a line includes that line', '[a\n]b', 'Quote', '> [a\n]> b'],
    ['Quote on the caret line only', 'a\nb|\nc', 'Quote', 'a\n> b|\nc'],
    ['Numbered list on three plain lines', 'x\n[a\nb\nc]', 'Numbered list', 'x\n1. [a\n2. b\n3. c]'],
    ['Numbered list again removes the numbers', '[1. a\n2. b\n10.\tc]', 'Numbered list', '[a\nb\nc]'],
    ['Numbered list where only the first has a number', '[7. a\nb]', 'Numbered list', '1. [7. a\n2. b]'],
    ['text counted in UTF-16 units', '😀 [é]', 'Bold', '😀 **[é]**'],
  ])('%s', async (_, before, title, after) => {
    const doc = editorOn(before);
    expect(await press(title)).toBe(true);
    expect(doc()).toBe(after);
    expect(store.currentEditor.value?.hasFocus).toBe(true);
  });

  // Typing goes through the selection, as a key press does.
  it.each([
    ['Bullet list on an empty line', '|', 'Bullet list', '- |', '- x|'],
    ['Numbered list on an empty line', 'a\n|', 'Numbered list', 'a\n1. |', 'a\n1. x|'],
    ['Quote on an empty line between two', 'a\n|\nb', 'Quote', 'a\n> |\nb', 'a\n> x|\nb'],
    ['Heading 1 on an empty line', '|', 'Heading 1', '# |', '# x|'],
    ['Heading 2 on an empty line after a line', 'a\n|', 'Heading 2', 'a\n## |', 'a\n## x|'],
    ['Heading 1 at the start of a line', '|Title', 'Heading 1', '# |Title', '# x|Title'],
    ['Bullet list at the start of a line', 'a\n|b', 'Bullet list', 'a\n- |b', 'a\n- x|b'],
    ['Quote at the start of a line', '|a', 'Quote', '> |a', '> x|a'],
    ['Heading 2 at the start of a line', '|Title', 'Heading 2', '## |Title', '## x|Title'],
    ['Heading 1 at the start of a "## " line', '|## T', 'Heading 1', '# |## T', '# x|## T'],
    ['Numbered list at the start of a line', '|a', 'Numbered list', '1. |a', '1. x|a'],
    ['Bullet list in the middle of a line', 'fi|rst', 'Bullet list', '- fi|rst', '- fix|rst'],
    ['Quote at the end of a line', 'a|', 'Quote', '> a|', '> ax|'],
    ['Heading 1 removed at the start of a line', '|# Title', 'Heading 1', '|Title', 'x|Title'],
    ['Bullet list removed inside its marker', '-| a', 'Bullet list', '|a', 'x|a'],
    ['Numbered list removed from an empty item', '12. |', 'Numbered list', '|', 'x|'],
    ['Quote removed in the middle of a line', '> a|b', 'Quote', 'a|b', 'ax|b'],
    ['a selection from a line start', '[Title]', 'Heading 1', '# [Title]', '# x|'],
    ['a selection of two lines from a line start', '[a\nb]', 'Quote', '> [a\n> b]', '> x|'],
  ])('%s: where the caret ends and typing lands', async (_, before, title, after, typed) => {
    const doc = editorOn(before);
    await press(title);
    expect(doc()).toBe(after);
    const view = store.currentEditor.value!;
    view.dispatch(view.state.replaceSelection('x'), { userEvent: 'input.type' });
    expect(doc()).toBe(typed);
  });

  it('moves every caret at the start of a marked line past the marker', async () => {
    editorOn('|');
    const view = store.currentEditor.value!;
    view.dispatch({ changes: { from: 0, insert: 'ab\ncd' } });
    view.dispatch({ selection: EditorSelection.create([EditorSelection.cursor(0), EditorSelection.range(1, 4)], 1) });
    edits.toggleLinePrefix('> ');
    expect(view.state.doc.toString()).toBe('> ab\n> cd');
    expect(view.state.selection.ranges.map((r) => [r.from, r.to])).toEqual([[2, 2], [3, 8]]);
  });

  it('makes one undoable change per press', async () => {
    const doc = editorOn('[a\nb]');
    await press('Numbered list');
    undo(store.currentEditor.value!);
    expect(doc()).toBe('[a\nb]');
  });

  it('does nothing without an editor', async () => {
    store.currentEditor.value = null;
    for (const title of ['Heading 1', 'Bold', 'Link', 'Numbered list', 'Image']) expect(await press(title)).toBe(true);
  });

  it('does nothing while the editor is read-only, as in a view-only share', async () => {
    const doc = editorOn('[text]', true);
    for (const b of toolbar.querySelectorAll<HTMLButtonElement>('button')) await press(b.title);
    expect(doc()).toBe('[text]');
  });

  it('gives up the other ranges of a multiple selection when wrapping', async () => {
    editorOn('|');
    const view = store.currentEditor.value!;
    view.dispatch({ changes: { from: 0, insert: 'ab cd' } });
    view.dispatch({ selection: EditorSelection.create([EditorSelection.range(0, 2), EditorSelection.range(3, 5)], 0) });
    edits.wrapSelection('*');
    expect(view.state.doc.toString()).toBe('*ab* cd');
    expect(view.state.selection.ranges).toHaveLength(1);
  });
});

describe('the toolbar', () => {
  it('has the ten buttons in order, with the separators after Heading 2 and Link', () => {
    const row = toolbar.querySelector('.cm-md-toolbar')!;
    expect(
      [...row.children].map((child) => (child instanceof HTMLButtonElement ? `${child.title}:${child.type}` : '|')),
    ).toEqual([
      'Heading 1:button', 'Heading 2:button', '|', 'Bold:button', 'Italic:button', 'Inline code:button', 'Link:button', '|',
      'Bullet list:button', 'Numbered list:button', 'Quote:button', 'Image:button',
    ]);
    expect(button('Quote').textContent).toBe('\u201D');
    expect(button('Inline code').textContent).toBe('`');
  });

  it('acts on press, not on click', async () => {
    const doc = editorOn('|');
    await step(() => button('Bold').click());
    expect(doc()).toBe('|');
  });
});
