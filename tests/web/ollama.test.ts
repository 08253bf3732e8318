import { describe, expect, it } from 'vitest';
import type { LanguageId } from '../../web/editor/languages';
import { PROMPT_SUFFIX_CHARS, buildCompletionPrompt, cleanCompletion } from '../../web/editor/ollama';

describe('buildCompletionPrompt', () => {
  it('joins the instruction and the marked windows exactly', () => {
    const prompt = buildCompletionPrompt({ prefix: 'def add(a, b):\n    ', suffix: '\n\nprint(add(1, 2))', language: 'python' });
    expect(prompt).toBe(
      'You are an inline code-completion engine for python. Continue the code at the cursor. ' +
        'Output ONLY the raw continuation \u2014 no markdown, no explanation, no repetition of the existing text.' +
        '\n\n<<<BEFORE>>>\ndef add(a, b):\n    \n<<<AFTER>>>\n\n\nprint(add(1, 2))\n<<<CONTINUATION>>>\n',
    );
  });

  it.each(['text', ''])('names the language "%s" as code', (language) => {
    const prompt = buildCompletionPrompt({ prefix: '', suffix: '', language: language as LanguageId });
    expect(prompt.startsWith('You are an inline code-completion engine for code. ')).toBe(true);
  });

  it('carries only the start of a long suffix', () => {
    const suffix = 'a'.repeat(PROMPT_SUFFIX_CHARS) + 'TAIL';
    const prompt = buildCompletionPrompt({ prefix: 'x', suffix, language: 'go' });
    expect(prompt).toContain(`<<<AFTER>>>\n${'a'.repeat(PROMPT_SUFFIX_CHARS)}\n<<<CONTINUATION>>>`);
    expect(prompt).not.toContain('TAIL');
  });
});

describe('cleanCompletion', () => {
  it.each([
    ['a fenced answer with a language tag', '```python\nreturn a + b\n```', 'return a + b'],
    ['a fence tag with digits, "_" and "-"', '```c_99-x\nint x;\n```\n  ', 'int x;'],
    ['a bare fence', '```\nfoo()\n```', 'foo()'],
    ['an answer with a blank line', 'a = 1\nb = 2\n\nc = 3', 'a = 1\nb = 2'],
    ['a fenced answer with a blank line', '```js\nx();\n\ny();\n```', 'x();'],
    ['trailing white space', '  total += 1 \t\n ', '  total += 1'],
    ['a fence in the middle', 'a ``` b', 'a ``` b'],
    ['white space only', ' \n \n', ''],
  ])('cleans %s', (_label, raw, cleaned) => {
    expect(cleanCompletion(raw)).toBe(cleaned);
  });
});
