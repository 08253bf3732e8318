import { describe, expect, it } from 'vitest';
import { closingDelimiter, findJumpTarget, heuristicComplete, keywordCompletion } from '../../web/editor/heuristics';
import { LANGUAGES, type LanguageId } from '../../web/editor/languages';

const complete = (prefix: string, language: LanguageId, suffix = '') => heuristicComplete({ prefix, suffix, language });

describe('keywordCompletion', () => {
  const cStyle: [string, string][] = [
    ['function', ' name() {}'],
    ['export function total', '() {}'],
    ['const add = (a, b) =>', ' {}'],
    ['if', ' () {}'],
    ['while', ' () {}'],
    ['for', ' () {}'],
    ['} else', ' {}'],
    ['const total', ' = '],
    ['let x', ' = '],
    ['var y', ' = '],
    ['return', ' '],
    ['console.', 'log()'],
    // Rule order: the earlier rule wins when two match.
    ['let if', ' () {}'],
    // Keywords only count as whole words.
    ['myfunction', ''],
    ['notif', ''],
    ['console.log', ''],
  ];
  const rows: [LanguageId, string, string][] = [
    ...cStyle.map(([line, want]): [LanguageId, string, string] => ['javascript', line, want]),
    ...cStyle.map(([line, want]): [LanguageId, string, string] => ['typescript', line, want]),
    ['python', 'def', ' name():'],
    ['python', 'def run(a, b)', ':'],
    ['python', 'class Foo', ':'],
    ['python', 'if x > 3', ':'],
    ['python', 'elif name', ':'],
    ['python', 'while running', ':'],
    ['python', 'for x in items', ':'],
    ["python", "with open('f')", ':'],
    ['python', 'if key in ["a"]', ':'],
    ['python', "if s == 'a'", ':'],
    ['python', 'if s == "a"', ':'],
    ['python', 'while n_', ':'],
    ['python', 'else', ':'],
    ['python', 'try', ':'],
    ['python', 'return', ' '],
    ['python', 'if', ''],
    ['python', 'for x in items:', ''],
    ['python', 'if x ==', ''],
    ['python', 'if x,', ''],
    ['python', 'iffy', ''],
    ['python', 'def run(a, b):', ''],
    ['python', 'def run(a, (b)', ':'],
    ['python', 'def f(def g(b)', ':'],
    ['python', 'def f(a) + g(b)', ''],
    // The condition rule comes before the return rule.
    ['python', 'if done: return', ':'],
    ['sql', 'select', ' '],
    ['sql', 'SELECT', ' '],
    ['sql', 'select * from', ' '],
    ['sql', 'insert', ' INTO '],
    ['sql', 'Delete', ' FROM '],
    ['sql', 'update users', ' SET '],
    ['sql', 'UPDATE Users', ' SET '],
    ['sql', 'update', ''],
    ['rust', 'fn', ' name() {}'],
    ['rust', 'let', ' '],
    ['rust', 'if', ' {}'],
    ['rust', 'let x', ''],
    ['go', 'func', ' name() {}'],
    ['go', 'if', ' {}'],
    ['go', 'for', ' {}'],
    ['go', 'function', ''],
    ['java', 'if', ''],
    ['ruby', 'def', ''],
    ['markdown', 'function', ''],
  ];

  it.each(rows)('%s: %j gives %j', (language, line, want) => {
    expect(keywordCompletion(line, language)).toBe(want);
  });
});

describe('closingDelimiter', () => {
  it.each([
    ['foo(', ')'],
    ['items[', ']'],
    ['obj = {', '}'],
    ["title = 'abc", "'"],
    ['x = `tpl', '`'],
    ['call(a, "abc', '"'],
    ['call(a, [b', ''],
    ['done()', ''],
    ['', ''],
    // A backslash inside a string hides the next character.
    ['s = "a\\"b', '"'],
    ['s = "a\\\\"', ''],
    // Brackets inside strings do not count.
    ['f("(', '"'],
    ['f(")"', ')'],
    ['f(a, "x") + g(', ')'],
    // A closer pops whatever is on top; one with nothing open is ignored.
    ['([)', ')'],
    ['a)(', ')'],
    // A backslash outside a string is an ordinary character.
    ['a\\(', ')'],
    // The other quote kinds do not end a string.
    ['x = "it\'s', '"'],
  ])('%j gives %j', (line, want) => {
    expect(closingDelimiter(line)).toBe(want);
  });
});

describe('heuristicComplete', () => {
  it.each(LANGUAGES.map((l) => l.id))('%s: an empty or blank line gives nothing', (language) => {
    for (const prefix of ['', '   ', '\t', 'done();\n', 'foo(\n   ']) expect(complete(prefix, language)).toBe('');
  });

  it.each([
    ['a keyword rule', 'javascript', 'function', '', ' name() {}'],
    ['a keyword rule before a closer', 'javascript', 'foo(function', '', ' name() {}'],
    ['rules see the line without its trailing blank', 'javascript', 'return ', '', ' '],
    ['only the line after the last line feed', 'javascript', 'foo(\nbar', '', ';'],
    ['an unclosed bracket', 'javascript', 'foo(', '', ')'],
    ['an unclosed bracket before other text', 'javascript', 'foo(', 'x', ')'],
    ['the closer already after the caret, and no semicolon then', 'javascript', 'foo(', ')', ''],
    ['an unclosed string after open brackets', 'javascript', "f(title = 'abc", '', "'"],
    ['a closing quote already after the caret', 'python', "title = 'abc", "'", ''],
    ['two open brackets go on to the semicolon', 'javascript', 'call(a, [b', '', ';'],
    ['two open brackets without a semicolon language', 'python', 'call(a, [b', '', ''],
    ['closers in a language without rules', 'ruby', 'puts("hi', '', '"'],
    ['brackets in markdown', 'markdown', 'see [link', '', ']'],
    ['no semicolon outside its languages', 'markdown', 'x = f()', '', ''],
    ['no semicolon in python', 'python', 'x = compute()', '', ''],
  ] as const)('%s', (_name, language, prefix, suffix, want) => {
    expect(complete(prefix, language, suffix)).toBe(want);
  });

  describe('semicolon', () => {
    const base = 'x = compute()';

    it.each(['javascript', 'typescript', 'java', 'c', 'cpp', 'csharp', 'rust', 'go', 'php', 'css'] as const)(
      'is offered in %s',
      (language) => expect(complete(base, language)).toBe(';'),
    );

    it.each([
      ['at the end of the text', base, '', ';'],
      ['before a line feed', base, '\nnext()', ';'],
      ['after trailing blanks on the line', `${base}  `, '', ';'],
      ['not before a semicolon', base, ';', ''],
      ['not before more text on the line', base, ' + 1', ''],
      ['not after an operator', 'x = a +', '', ''],
      ['not after a comma', 'x = a,', '', ''],
      ['not after a dot', 'x = a.', '', ''],
      ['after a name', 'x = a', '', ';'],
      ['after a digit', 'x = 1', '', ';'],
      ['after an underscore', 'x = a_', '', ';'],
      ['after a bracket', 'x = a[0]', '', ';'],
      ['after a double-quoted string', 'x = "s"', '', ';'],
      ["after a single-quoted string", "x = 's'", '', ';'],
      ['after a template', 'x = `s`', '', ';'],
      ['after a name that begins like a keyword', 'iffy = 1', '', ';'],
      ['after a statement on an earlier line', 'let a = 1\nb = a', '', ';'],
    ])('%s', (_name, prefix, suffix, want) => {
      expect(complete(prefix, 'javascript', suffix)).toBe(want);
    });

    it.each([
      'if', 'for', 'while', 'switch', 'else', 'function', 'class', 'return', 'import', 'export', 'const', 'let', 'var', 'def',
    ])('not on a line that begins with %s', (keyword) => {
      // java has no keyword rules, so only the semicolon rule could answer.
      expect(complete(`${keyword} value`, 'java')).toBe('');
      expect(complete(`    ${keyword} value`, 'java')).toBe('');
    });
  });
});

describe('findJumpTarget', () => {
  it.each([
    ['the next whole-word use of the identifier', 'let count', ' = 0;\ncount += 1', { delta: 6, length: 5, kind: 'identifier' }],
    ['not a longer word that starts with it', 'let count', ' = countdown;', null],
    ['a later whole word after a longer one', 'count', ' = countdown + count', { delta: 15, length: 5, kind: 'identifier' }],
    ['three characters are enough', 'abc', ' abc', { delta: 1, length: 3, kind: 'identifier' }],
    ['two characters skip the identifier rule', 'id', ' = id; f()', { delta: 9, length: 0, kind: 'body' }],
    ['leading digits are not part of the identifier', 'x = 12abc', ' abc', { delta: 1, length: 3, kind: 'identifier' }],
    ['digits alone are no identifier', 'x = 1234', ' 1234 []', { delta: 7, length: 0, kind: 'body' }],
    ['an identifier found before an earlier pair', 'total', ' {} total', { delta: 4, length: 5, kind: 'identifier' }],
    ['an identifier not found goes on to the pair', 'total', ' = sum() + 1', { delta: 7, length: 0, kind: 'body' }],
    ['"()" before "{}"', 'x = ', 'run() {}', { delta: 4, length: 0, kind: 'body' }],
    ['"{}" before "()"', 'x = ', '{} run()', { delta: 1, length: 0, kind: 'body' }],
    ['"[]"', 'x = ', ' []', { delta: 2, length: 0, kind: 'body' }],
    ['a pair before an earlier marker', 'x = ', '// TODO: x\nf()', { delta: 13, length: 0, kind: 'body' }],
    ['a TODO marker', 'x = 1;', ' // TODO: fix', { delta: 4, length: 4, kind: 'todo' }],
    ['a FIXME marker', 'x = 1;', ' # FIXME', { delta: 3, length: 5, kind: 'todo' }],
    ['an XXX marker', 'x = 1;', ' /* XXX */', { delta: 4, length: 3, kind: 'todo' }],
    ['TODOS is not a marker', 'x = 1;', ' // TODOS', null],
    ['MYTODO is not a marker', 'x = 1;', ' MYTODO', null],
    ['an empty forward text', 'let count', '', null],
    ['an empty prefix', '', 'f()', { delta: 2, length: 0, kind: 'body' }],
    // "$" belongs to identifiers, also at their edges (PHP variables, jQuery names).
    ['a leading "$"', '$count', ' = 1;\n$count++', { delta: 6, length: 6, kind: 'identifier' }],
    ['a "$" inside', 'a$b', ' = 1; a$b', { delta: 6, length: 3, kind: 'identifier' }],
    ['a trailing "$"', 'el$', ' = q(); el$.show', { delta: 8, length: 3, kind: 'identifier' }],
    ['not inside a longer identifier with "$"', 'count', ' = count$x + count', { delta: 13, length: 5, kind: 'identifier' }],
    ['not after another identifier character', '$count', ' a$count $count', { delta: 9, length: 6, kind: 'identifier' }],
    ['"$" taken literally, not as the end of the text', 'x$$', ' x', null],
  ] as const)('%s', (_name, prefix, forward, want) => {
    expect(findJumpTarget(prefix, forward)).toEqual(want);
  });

  it('searches the whole of the windows it is given', () => {
    const prefix = `${' '.repeat(195)}count`;
    const forward = `${' '.repeat(3995)}count`;
    expect(findJumpTarget(prefix, forward)).toEqual({ delta: 3995, length: 5, kind: 'identifier' });
    expect(findJumpTarget('x = ', `${' '.repeat(3998)}()`)).toEqual({ delta: 3999, length: 0, kind: 'body' });
  });
});
