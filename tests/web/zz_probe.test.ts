import { it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { ensureSyntaxTree, highlightingFor } from '@codemirror/language';
import { highlightTree } from '@lezer/highlight';
import { javascript } from '@codemirror/lang-javascript';
import { markdown } from '@codemirror/lang-markdown';
import { editorThemeExtension } from '../../web/editor/editorTheme';

function run(doc: string, support: any) {
  const state = EditorState.create({ doc, extensions: [support, editorThemeExtension] });
  const tree = ensureSyntaxTree(state, doc.length, 5000)!;
  const css = state.facet(EditorView.styleModule).map((m) => m.getRules()).join('\n');
  const rules = new Map<string, string>();
  for (const m of css.matchAll(/\.(\S+)\s*\{([^}]*)\}/g)) rules.set(m[1], m[2].trim());
  const out: string[] = [];
  highlightTree(tree, { style: (tags) => highlightingFor(state, tags) }, (from, to, cls) => out.push(`${JSON.stringify(doc.slice(from, to))} ${cls.split(' ').map((c) => rules.get(c)).join(' | ')}`));
  console.log(out.join('\n'));
}
it('probe', () => {
  run('if (this.ok) return /re/g.test("s") + 42 + true + null; // note\nrun(x.y); let z = a;', javascript());
  run('# Title\n\n*em* **strong** [link](http://x.y) `code`\n- item\n', markdown());
});
