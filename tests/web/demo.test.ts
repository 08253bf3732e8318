import { beforeEach, describe, expect, it } from 'vitest';
import { applyDemoEdits, cloudLanguageOf, demoContent, getDemoTree } from '../../web/shell/demo';
import { demoFiles } from '../../web/shell/demoTexts';
import type { TreeNode } from '../../web/shell/paths';
import { buffers, deleteDemoFile, demoDeletions, demoRenames, renameDemoFile, setBuffer } from '../../web/shell/store';

beforeEach(() => {
  buffers.value = new Map();
  demoDeletions.value = new Set();
  demoRenames.value = new Map();
});

describe('sample texts', () => {
  it.each([
    ['src/predict.ts', 14, 382],
    ['src/model.ts', 15, 346],
    ['src/editor.ts', 13, 272],
    ['src/cloud.ts', 11, 297],
    ['package.json', 6, 96],
    ['tsconfig.json', 7, 98],
    ['docs/README.md', 19, 764],
  ])('%s has %i lines and %i characters and ends with a line break', (path, lines, characters) => {
    const text = demoFiles.get(path) as string;
    expect(text.endsWith('\n')).toBe(true);
    expect(text.split('\n').length - 1).toBe(lines);
    expect([...text].length).toBe(characters);
  });

  it('holds exactly the seven texts', () => {
    expect(demoFiles.size).toBe(7);
  });

  it.each([
    ['package.json', { name: 'tovren-core', version: '0.1.0', type: 'module', main: 'src/model.ts' }],
    ['tsconfig.json', { compilerOptions: { target: 'ES2022', module: 'ESNext', strict: true } }],
  ])('%s is the JSON it describes', (path, value) => {
    expect(JSON.parse(demoFiles.get(path) as string)).toEqual(value);
  });

  it('keeps the escaped line breaks of the stop list as source text', () => {
    expect(demoFiles.get('src/predict.ts')).toContain('stop: ["\\n\\n"]');
  });
});

type Outline = string | [string, Outline[]];
const outline = (node: TreeNode): Outline =>
  node.kind === 'file' ? `${node.path}@${node.language ?? '-'}` : [node.path, (node.children ?? []).map(outline)];

const SAMPLE: Outline = [
  '',
  [
    [
      'src',
      [
        'src/model.ts@typescript',
        'src/editor.ts@typescript',
        'src/predict.ts@typescript',
        'src/cloud.ts@typescript',
        ['src/components', ['src/components/Toolbar.tsx@typescript']],
      ],
    ],
    ['tests', ['tests/predict.test.ts@typescript']],
    ['docs', ['docs/README.md@markdown']],
    'package.json@json',
    'tsconfig.json@json',
  ],
];

describe('sample tree', () => {
  it('stands in its own order with the paths and languages of its files', () => {
    const root = getDemoTree();
    expect(root.name).toBe('tovren-core');
    expect(outline(root)).toEqual(SAMPLE);
    expect(root.children?.[0].children?.map((node) => node.name)).toEqual([
      'model.ts', 'editor.ts', 'predict.ts', 'cloud.ts', 'components',
    ]);
  });

  it('is one shared constant that callers cannot change', () => {
    const root = getDemoTree();
    expect(getDemoTree()).toBe(root);
    expect(() => root.children?.push(root)).toThrow();
    expect(() => {
      (root.children?.[3] as TreeNode).name = 'changed';
    }).toThrow();
  });
});

describe('applyDemoEdits', () => {
  const edited = () => applyDemoEdits(getDemoTree()) as TreeNode;
  const src = () => edited().children?.[0] as TreeNode;

  it('copies the tree unchanged without edits', () => {
    const copy = edited();
    expect(copy).not.toBe(getDemoTree());
    expect(outline(copy)).toEqual(SAMPLE);
  });

  it('drops a deleted file and keeps the others in place', () => {
    deleteDemoFile('src/cloud.ts');
    expect(src().children?.map((node) => node.path)).toEqual([
      'src/model.ts', 'src/editor.ts', 'src/predict.ts', 'src/components',
    ]);
  });

  it('shows a renamed file in its old place, and drops it once the new path is deleted', () => {
    renameDemoFile('src/model.ts', 'src/core.ts');
    expect(src().children?.[0]).toMatchObject({ name: 'core.ts', path: 'src/core.ts', kind: 'file', language: 'typescript' });
    renameDemoFile('src/core.ts', 'lib/engine.ts');
    expect(src().children?.[0]).toMatchObject({ name: 'engine.ts', path: 'lib/engine.ts' });
    deleteDemoFile('lib/engine.ts');
    expect(src().children?.map((node) => node.path)).not.toContain('lib/engine.ts');
    expect(src().children).toHaveLength(4);
  });

  it('takes the whole new path as the name when it has no "/"', () => {
    renameDemoFile('package.json', 'pkg.json');
    expect(edited().children?.[3]).toMatchObject({ name: 'pkg.json', path: 'pkg.json' });
  });

  it('keeps a folder whose files are all deleted', () => {
    deleteDemoFile('docs/README.md');
    expect(edited().children?.[2]).toEqual({ name: 'docs', path: 'docs', kind: 'dir', children: [] });
  });
});

describe('demoContent', () => {
  it('gives a sample text even when an edited buffer exists for its path', () => {
    setBuffer('src/predict.ts', 'edited');
    expect(demoContent('src/predict.ts')).toBe(demoFiles.get('src/predict.ts'));
  });

  it('gives the buffer of any other path, or nothing', () => {
    expect(demoContent('tests/predict.test.ts')).toBe('');
    setBuffer('tests/predict.test.ts', 'it()');
    expect(demoContent('tests/predict.test.ts')).toBe('it()');
    expect(demoContent('./src/predict.ts')).toBe('');
    expect(demoContent('SRC/PREDICT.TS')).toBe('');
  });
});

describe('cloudLanguageOf', () => {
  it.each([
    ['src/App.tsx', 'typescript'],
    ['a.ts', 'typescript'],
    ['a.js', 'javascript'],
    ['a.jsx', 'javascript'],
    ['package.json', 'json'],
    ['docs/README.md', 'markdown'],
    ['site.css', 'css'],
    ['index.html', 'html'],
    ['README.MD', 'text'],
    ['Makefile', 'text'],
    ['main.py', 'text'],
    ['archive.tar.ts', 'typescript'],
    ['v1.2/notes', 'text'],
    ['.ts', 'typescript'],
    ['x.constructor', 'text'],
  ])('%s is tagged %s', (path, language) => {
    expect(cloudLanguageOf(path)).toBe(language);
  });
});
