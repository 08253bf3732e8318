// The prediction dispatcher: the user's prediction settings and the routing of each request to
// the chosen provider, with the offline heuristics as the answer whenever a provider gives none.
import { signal } from '@preact/signals';
import { apiFetch, isJsonObject, jsonRequest, markSessionLost, signedOutInShell } from '../account/service';
import { heuristicComplete } from './heuristics';
import type { LanguageId } from './languages';

export type PredictionProvider = 'local' | 'ollama' | 'anthropic' | 'openai' | 'hosted';

export interface PredictionConfig {
  provider: PredictionProvider;
  model: string;
  ollamaUrl: string;
  /** The service holds an API key for the provider; the key itself never reaches the interface. */
  hasKey: boolean;
}

/** The body of a save; `apiKey` "" asks the service to forget the stored key. */
export interface PredictionConfigUpdate {
  provider: PredictionProvider;
  model?: string;
  ollamaUrl?: string;
  apiKey?: string;
}

export interface PredictionRequest {
  prefix: string;
  suffix: string;
  language: LanguageId;
}

export const DEFAULT_PREDICTION_CONFIG: Readonly<PredictionConfig> = Object.freeze({
  provider: 'local',
  model: '',
  ollamaUrl: '',
  hasKey: false,
});

const REMOTE_PROVIDERS: ReadonlySet<unknown> = new Set(['ollama', 'anthropic', 'openai', 'hosted']);

export const predictionConfig = signal<PredictionConfig>({ ...DEFAULT_PREDICTION_CONFIG });

let loaded = false;
let loadInFlight: Promise<void> | null = null;
/** Counts successful saves, so a load that started before a save does not undo it. */
let savesDone = 0;
let predictionSeq = 0;
let providerInFlight: AbortController | null = null;

export function normalizePredictionConfig(value: unknown): PredictionConfig {
  const raw = isJsonObject(value) ? value : {};
  return {
    provider: REMOTE_PROVIDERS.has(raw.provider) ? (raw.provider as PredictionProvider) : 'local',
    model: typeof raw.model === 'string' ? raw.model : '',
    ollamaUrl: typeof raw.ollamaUrl === 'string' ? raw.ollamaUrl : '',
    hasKey: raw.hasKey === true,
  };
}

async function fetchPredictionConfig(): Promise<void> {
  const savesBefore = savesDone;
  try {
    const response = await apiFetch('/api/ai/config');
    if (response.status === 401) {
      markSessionLost();
      return;
    }
    if (!response.ok) return;
    const config = normalizePredictionConfig(await response.json());
    if (savesDone === savesBefore) predictionConfig.value = config;
  } catch {
    // Unreachable service or unreadable answer: the settings stay as they are.
  }
}

/**
 * The settings after the run's one load. A shell without a session answers without asking and
 * does not count the settings as loaded, so a sign-in later in the run still gets the stored ones.
 */
export async function loadPredictionConfig(): Promise<PredictionConfig> {
  if (signedOutInShell()) return predictionConfig.value;
  if (!loaded) {
    loadInFlight ??= fetchPredictionConfig().finally(() => {
      loaded = true;
      loadInFlight = null;
    });
    await loadInFlight;
  }
  return predictionConfig.value;
}

export function ensurePredictionConfigLoaded(): void {
  if (!loaded && loadInFlight === null) void loadPredictionConfig();
}

export async function savePredictionConfig(update: PredictionConfigUpdate): Promise<PredictionConfig | null> {
  if (signedOutInShell()) return null;
  // Fixed field order, whatever order the caller built the update in.
  const body = { provider: update.provider, model: update.model, ollamaUrl: update.ollamaUrl, apiKey: update.apiKey };
  try {
    const response = await apiFetch('/api/ai/config', jsonRequest('PUT', body));
    if (response.status === 401) {
      markSessionLost();
      return null;
    }
    if (!response.ok) return null;
    const config = normalizePredictionConfig(await response.json());
    predictionConfig.value = config;
    loaded = true;
    savesDone += 1;
    return config;
  } catch {
    return null;
  }
}

async function askProvider(config: PredictionConfig, request: PredictionRequest, signal: AbortSignal) {
  const { prefix, suffix, language } = request;
  if (config.provider === 'ollama') {
    const { ollamaComplete } = await import('./ollama');
    return ollamaComplete(prefix, suffix, language, config.ollamaUrl, config.model, signal);
  }
  const { cloudComplete } = await import('./cloud');
  return cloudComplete(prefix, suffix, language, signal);
}

/** The suggestion for the text around the caret, "" for none. Never rejects. */
export async function requestPrediction(request: PredictionRequest): Promise<string> {
  ensurePredictionConfigLoaded();
  const config = predictionConfig.value;
  const heuristic = heuristicComplete(request);
  if (config.provider === 'local') return heuristic;

  providerInFlight?.abort();
  const seq = ++predictionSeq;
  const controller = new AbortController();
  providerInFlight = controller;
  try {
    if (config.provider === 'ollama' && (config.ollamaUrl === '' || config.model === '')) return heuristic;
    const text = await askProvider(config, request, controller.signal);
    if (seq !== predictionSeq) return '';
    return text.trim() !== '' ? text : heuristic;
  } catch {
    return seq === predictionSeq ? heuristic : '';
  } finally {
    if (providerInFlight === controller) providerInFlight = null;
  }
}
