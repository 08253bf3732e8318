import { describe, expect, it } from 'vitest';
import { javascript } from '@codemirror/lang-javascript';
import { markdown } from '@codemirror/lang-markdown';
import { ensureSyntaxTree, highlightingFor } from '@codemirror/language';
import { EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { highlightTree } from '@lezer/highlight';
import { editorThemeExtension } from '../../web/editor/editorTheme';

/** Each highlighted stretch of `doc` with the declarations its classes carry; "" for none. */
function styledTokens(doc: string, support: Extension): [string, string][] {
  const state = EditorState.create({ doc, extensions: [support, editorThemeExtension] });
  const css = state
    .facet(EditorView.styleModule)
    .map((module) => module.getRules())
    .join('\n');
  const rules = new Map([...css.matchAll(/\.(\S+)\s*\{([^}]*)\}/g)].map((m) => [m[1], m[2].trim()]));
  const tokens: [string, string][] = [];
  const tree = ensureSyntaxTree(state, doc.length, 5000);
  if (!tree) throw new Error('no syntax tree');
  let end = 0;
  highlightTree(tree, { style: (tags) => highlightingFor(state, tags) }, (from, to, classes) => {
    if (from > end) tokens.push([doc.slice(end, from), '']);
    const styles = new Set(classes.split(' ').map((c) => rules.get(c) ?? ''));
    tokens.push([doc.slice(from, to), [...styles].join(' ')]);
    end = to;
  });
  if (end < doc.length) tokens.push([doc.slice(end), '']);
  return tokens;
}

const KW = 'color: var(--syn-kw);';
const FN = 'color: var(--syn-fn);';
const STR = 'color: var(--syn-str);';
const NUM = 'color: var(--syn-num);';
const TEXT = 'color: var(--text);';

describe('highlighting through the stylesheet properties', () => {
  it.each<[string, Extension, string, [string, string][]]>([
    [
      'javascript',
      javascript(),
      'if (this.ok) return /re/g.test("s") + 42 + true + null; // note\nrun(x);',
      [
        ['if', KW],
        ['this', KW],
        ['return', KW],
        ['/re/g', STR],
        ['test', FN],
        ['"s"', STR],
        ['42', NUM],
        ['true', NUM],
        ['null', NUM],
        ['// note', 'color: var(--syn-com); font-style: italic;'],
        ['run', FN],
        ['x', 'color: var(--syn-var);'],
        ['(', TEXT],
        ['+', TEXT],
        [';', TEXT],
      ],
    ],
    [
      'markdown',
      markdown(),
      '# Title\n\n*em* **strong** [link](http://x.y) `code`\n- item\n',
      [
        ['# Title', `${FN} font-weight: 700;`],
        ['*em*', 'font-style: italic;'],
        ['**strong**', 'font-weight: 700;'],
        ['[link](', STR],
        ['http://x.y', STR],
        // Inline code and list marks have no rule: the editor's text colour.
        [' `code`\n- item\n', ''],
      ],
    ],
  ])('%s', (_name, support, doc, expected) => {
    expect(styledTokens(doc, support)).toEqual(expect.arrayContaining(expected));
  });
});
