// Client of a local model server that speaks the Ollama generate API. Loaded on first use.
import { isJsonObject } from '../account/service';
import type { PredictionRequest } from './prediction';

/** How much of the text after the caret the prompt carries. */
export const PROMPT_SUFFIX_CHARS = 200;

export function buildCompletionPrompt({ prefix, suffix, language }: PredictionRequest): string {
  const languageName = !language || language === 'text' ? 'code' : language;
  return (
    `You are an inline code-completion engine for ${languageName}. ` +
    'Continue the code at the cursor. Output ONLY the raw continuation \u2014 no markdown, no explanation, ' +
    'no repetition of the existing text.' +
    `\n\n<<<BEFORE>>>\n${prefix}\n<<<AFTER>>>\n${suffix.slice(0, PROMPT_SUFFIX_CHARS)}\n<<<CONTINUATION>>>\n`
  );
}

/** Strips the markdown fence a model may wrap its answer in, and everything from the first blank line. */
export function cleanCompletion(text: string): string {
  let rest = text.replace(/^```[A-Za-z0-9_-]*\n?/, '').replace(/```\s*$/, '');
  const blankLine = rest.indexOf('\n\n');
  if (blankLine >= 0) rest = rest.slice(0, blankLine);
  return rest.trimEnd();
}

export async function ollamaComplete(
  prefix: string,
  suffix: string,
  language: PredictionRequest['language'],
  ollamaUrl: string,
  model: string,
  signal: AbortSignal,
): Promise<string> {
  const base = ollamaUrl.replace(/\/+$/, '');
  if (base === '' || model === '') return '';
  const response = await fetch(`${base}/api/generate`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      model,
      prompt: buildCompletionPrompt({ prefix, suffix, language }),
      stream: false,
      options: { num_predict: 64, stop: ['\n\n'] },
    }),
    // The user's own server gets no session cookie, whatever address it has.
    credentials: 'omit',
    signal,
  });
  if (!response.ok) return '';
  const body: unknown = await response.json();
  return isJsonObject(body) && typeof body.response === 'string' ? cleanCompletion(body.response) : '';
}
