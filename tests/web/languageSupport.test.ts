import { ensureSyntaxTree, language } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { LANGUAGES } from '../../web/editor/languages';
import { loadLanguageSupport } from '../../web/editor/languageSupport';

async function stateFor(id: string, doc = '') {
  return EditorState.create({ doc, extensions: [await loadLanguageSupport(id)] });
}

function nodeNames(state: EditorState): Set<string> {
  const names = new Set<string>();
  ensureSyntaxTree(state, state.doc.length, 5_000)?.iterate({ enter: (node) => void names.add(node.name) });
  return names;
}

describe('loadLanguageSupport', () => {
  // C shares the C++ support; every other id brings the parser of its own name.
  const expected = LANGUAGES.filter(({ id }) => id !== 'text').map(({ id }) => [id, id === 'c' ? 'cpp' : id]);

  it.each(expected)('%s installs the %s language', async (id, name) => {
    expect((await stateFor(id)).facet(language)?.name).toBe(name);
  });

  it.each(['text', 'perl', '', 'constructor'])('%j gets no language at all', async (id) => {
    expect(await loadLanguageSupport(id)).toEqual([]);
    expect((await stateFor(id)).facet(language)).toBeNull();
  });

  it('parses TypeScript with JSX, and JavaScript with JSX', async () => {
    const ts = nodeNames(await stateFor('typescript', 'const a: number = <b>x</b>;'));
    expect(ts.has('TypeAnnotation') && ts.has('JSXElement')).toBe(true);
    const js = nodeNames(await stateFor('javascript', 'const a = <b>x</b>;'));
    expect(js.has('JSXElement')).toBe(true);
  });
});
