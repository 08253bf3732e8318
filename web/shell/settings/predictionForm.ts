// The prediction form of the settings drawer: its choices and the record a save sends.
import type { PredictionConfig, PredictionConfigUpdate, PredictionProvider } from '../../editor/prediction';

export const providerOptions: readonly { value: PredictionProvider; label: string }[] = [
  { value: 'local', label: 'Local heuristics' },
  { value: 'ollama', label: 'Ollama (local server)' },
  { value: 'anthropic', label: 'Anthropic' },
  { value: 'openai', label: 'OpenAI' },
  { value: 'hosted', label: 'Hosted model' },
];

/** Only the providers that run a named model have a model field. */
export const modelPlaceholders: Partial<Record<PredictionProvider, string>> = {
  anthropic: 'claude-3-5-haiku-latest',
  openai: 'gpt-4o-mini',
  ollama: 'llama3.2',
};

export const hasApiKeyField = (provider: PredictionProvider) => provider === 'anthropic' || provider === 'openai';

/** What the form holds; `hasKey` is the service's last word on whether it keeps a key. */
export interface PredictionForm {
  provider: PredictionProvider;
  model: string;
  ollamaUrl: string;
  apiKey: string;
  hasKey: boolean;
}

export function formFromConfig(config: PredictionConfig, apiKey = ''): PredictionForm {
  return { provider: config.provider, model: config.model, ollamaUrl: config.ollamaUrl, apiKey, hasKey: config.hasKey };
}

export function buildPredictionUpdate(form: PredictionForm): PredictionConfigUpdate {
  const { provider } = form;
  if (provider === 'ollama') return { provider, model: form.model.trim(), ollamaUrl: form.ollamaUrl.trim() };
  if (hasApiKeyField(provider)) {
    return form.apiKey === '' ? { provider, model: form.model.trim() } : { provider, model: form.model.trim(), apiKey: form.apiKey };
  }
  return { provider };
}
