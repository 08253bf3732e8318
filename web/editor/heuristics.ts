// The offline predictor and the jump-target finder: pure functions of the text around the caret.
import { KEYWORD_RULES } from './keywordRules';
import type { LanguageId } from './languages';
import type { PredictionRequest } from './prediction';

export const CLOSING_DELIMITERS: Readonly<Record<string, string>> = {
  '(': ')',
  '[': ']',
  '{': '}',
  '"': '"',
  "'": "'",
  '`': '`',
};

export const SEMICOLON_LANGUAGES: ReadonlySet<LanguageId> = new Set<LanguageId>([
  'javascript',
  'typescript',
  'java',
  'c',
  'cpp',
  'csharp',
  'rust',
  'go',
  'php',
  'css',
]);

export type JumpKind = 'identifier' | 'body' | 'todo';

export interface JumpTarget {
  /** Offset of the target's start from the caret, within the forward text. */
  delta: number;
  /** 0 for a position between two brackets. */
  length: number;
  kind: JumpKind;
}

const SEMICOLON_END = /[\w)\]"'`]$/;
const NO_SEMICOLON_START = /^\s*(if|for|while|switch|else|function|class|return|import|export|const|let|var|def)\b/;

const IDENTIFIER_CHAR = /[A-Za-z0-9_$]/;
const DIGIT = /[0-9]/;
const EMPTY_PAIR = /\{\}|\(\)|\[\]/;
const TODO_MARKER = /\b(?:TODO|FIXME|XXX)\b/;
const MIN_IDENTIFIER_LENGTH = 3;

export function keywordCompletion(trimmedLine: string, language: LanguageId): string {
  const rule = KEYWORD_RULES[language]?.find(([matcher]) => matcher.test(trimmedLine));
  return rule ? rule[1] : '';
}

export function closingDelimiter(line: string): string {
  let quote = '';
  const open: string[] = [];
  // A switch on the character keeps this loop cheap on a 2,000-character line.
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    if (quote) {
      if (ch === '\\') i++;
      else if (ch === quote) quote = '';
      continue;
    }
    switch (ch) {
      case '"':
      case "'":
      case '`':
        quote = ch;
        break;
      case '(':
      case '[':
      case '{':
        open.push(ch);
        break;
      case ')':
      case ']':
      case '}':
        // Any closer pops whatever is on top: the line is a guess, not a parse.
        open.pop();
        break;
    }
  }
  if (quote) return quote;
  return open.length === 1 ? CLOSING_DELIMITERS[open[0]] : '';
}

export function heuristicComplete({ prefix, suffix, language }: PredictionRequest): string {
  const line = prefix.slice(prefix.lastIndexOf('\n') + 1);
  const trimmed = line.trimEnd();
  if (!trimmed) return '';

  const keyword = keywordCompletion(trimmed, language);
  if (keyword) return keyword;

  const closer = closingDelimiter(line);
  if (closer) return suffix.startsWith(closer) ? '' : closer;

  const atLineEnd = suffix === '' || suffix.startsWith('\n');
  const wantsSemicolon =
    SEMICOLON_LANGUAGES.has(language) &&
    atLineEnd &&
    SEMICOLON_END.test(trimmed) &&
    !NO_SEMICOLON_START.test(trimmed);
  return wantsSemicolon ? ';' : '';
}

/** The run of identifier characters that ends the text, without leading digits. */
function trailingIdentifier(text: string): string {
  let start = text.length;
  while (start > 0 && IDENTIFIER_CHAR.test(text[start - 1])) start--;
  while (start < text.length && DIGIT.test(text[start])) start++;
  return text.slice(start);
}

/** Where `identifier` next stands as a whole word; "$" counts as part of a word here. */
function wholeWordIndex(text: string, identifier: string): number {
  const escaped = identifier.replaceAll('$', '\\$');
  return text.search(new RegExp(`(?<![A-Za-z0-9_$])${escaped}(?![A-Za-z0-9_$])`));
}

export function findJumpTarget(prefix: string, forward: string): JumpTarget | null {
  if (!forward) return null;

  const identifier = trailingIdentifier(prefix);
  if (identifier.length >= MIN_IDENTIFIER_LENGTH) {
    const at = wholeWordIndex(forward, identifier);
    if (at >= 0) return { delta: at, length: identifier.length, kind: 'identifier' };
  }

  const pair = EMPTY_PAIR.exec(forward);
  if (pair) return { delta: pair.index + 1, length: 0, kind: 'body' };

  const todo = TODO_MARKER.exec(forward);
  if (todo) return { delta: todo.index, length: todo[0].length, kind: 'todo' };

  return null;
}
