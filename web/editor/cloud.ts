// Client of the hosted service's completion endpoint. Loaded on first use.
import { apiFetch, isJsonObject, jsonRequest } from '../account/service';
import type { PredictionRequest } from './prediction';

export async function cloudComplete(
  prefix: string,
  suffix: string,
  language: PredictionRequest['language'],
  signal: AbortSignal,
): Promise<string> {
  const response = await apiFetch('/api/complete', { ...jsonRequest('POST', { prefix, suffix, language }), signal });
  // 401 included: a refused completion does not end the session.
  if (!response.ok) return '';
  const body: unknown = await response.json();
  return isJsonObject(body) && typeof body.text === 'string' ? body.text : '';
}
