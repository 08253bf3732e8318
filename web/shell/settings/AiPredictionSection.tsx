// AI PREDICTION: the provider that completes as the user types, kept by the service per account.
import type { JSX } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import {
  loadPredictionConfig,
  predictionConfig,
  savePredictionConfig,
  type PredictionProvider,
} from '../../editor/prediction';
import { SectionTitle } from './SectionTitle';
import {
  buildPredictionUpdate,
  formFromConfig,
  hasApiKeyField,
  modelPlaceholders,
  providerOptions,
  type PredictionForm,
} from './predictionForm';

const SAVED_MARK_MS = 1800;

const LOCAL_NOTE =
  'Fast offline completions from built-in heuristics. No setup, no network. Pick a provider above for smarter suggestions.';
const HOSTED_NOTE = "Completions come from Tovren's own hosted model. No key or setup needed.";

function Field({ label, children }: { label: string; children: JSX.Element }) {
  return (
    <label class="tv-settings-field">
      <span class="tv-settings-label">{label}</span>
      {children}
    </label>
  );
}

function TextField(props: { value: string; placeholder: string; type?: string; onInput: (value: string) => void }) {
  return (
    <input
      class="tv-settings-input"
      type={props.type ?? 'text'}
      value={props.value}
      placeholder={props.placeholder}
      spellcheck={false}
      autocomplete="off"
      onInput={(event) => props.onInput(event.currentTarget.value)}
    />
  );
}

export function AiPredictionSection() {
  const [form, setForm] = useState<PredictionForm>(() => formFromConfig(predictionConfig.peek()));
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const shown = useRef(true);
  const savedTimer = useRef<ReturnType<typeof setTimeout>>();

  const clearSavedMark = () => {
    clearTimeout(savedTimer.current);
    setSaved(false);
  };

  useEffect(() => {
    void loadPredictionConfig().then((config) => {
      // The stored settings win over whatever was typed meanwhile; a typed key stays.
      if (shown.current) setForm((current) => formFromConfig(config, current.apiKey));
    });
    return () => {
      shown.current = false;
      clearTimeout(savedTimer.current);
    };
  }, []);

  const edit = (change: Partial<PredictionForm>) => setForm((current) => ({ ...current, ...change }));

  const chooseProvider = (value: string) => {
    edit({ provider: (value || 'local') as PredictionProvider });
    clearSavedMark();
  };

  const save = async () => {
    setSaving(true);
    clearSavedMark();
    const answer = await savePredictionConfig(buildPredictionUpdate(form));
    if (!shown.current) return;
    setSaving(false);
    if (!answer) return;
    setForm(formFromConfig(answer));
    setSaved(true);
    savedTimer.current = setTimeout(() => setSaved(false), SAVED_MARK_MS);
  };

  const clearKey = async () => {
    const answer = await savePredictionConfig({ provider: form.provider, model: form.model.trim(), apiKey: '' });
    if (shown.current && answer) setForm((current) => ({ ...current, apiKey: '', hasKey: answer.hasKey }));
  };

  const { provider } = form;
  const placeholder = modelPlaceholders[provider];
  return (
    <section>
      <SectionTitle>AI PREDICTION</SectionTitle>
      <div class="tv-settings-fields">
        <Field label="Provider">
          <select class="tv-settings-input" value={provider} onChange={(event) => chooseProvider(event.currentTarget.value)}>
            {providerOptions.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
        </Field>
        {provider === 'hosted' && <p class="tv-settings-note">{HOSTED_NOTE}</p>}
        {provider === 'ollama' && (
          <Field label="Server URL">
            <TextField value={form.ollamaUrl} placeholder="http://localhost:11434" onInput={(ollamaUrl) => edit({ ollamaUrl })} />
          </Field>
        )}
        {placeholder !== undefined && (
          <Field label="Model">
            <TextField value={form.model} placeholder={placeholder} onInput={(model) => edit({ model })} />
          </Field>
        )}
        {hasApiKeyField(provider) && (
          <div>
            <Field label="API key">
              <TextField
                type="password"
                value={form.apiKey}
                placeholder={form.hasKey ? 'Key saved — type to replace' : 'Paste your API key'}
                onInput={(apiKey) => edit({ apiKey })}
              />
            </Field>
            {form.hasKey && (
              <button type="button" class="tv-settings-clear-key" onClick={() => void clearKey()}>
                Clear saved key
              </button>
            )}
          </div>
        )}
        {provider === 'local' && <p class="tv-settings-note">{LOCAL_NOTE}</p>}
        <button
          type="button"
          class={`tv-settings-button tv-settings-save${saved ? ' tv-settings-saved' : ''}`}
          disabled={saving}
          onClick={() => void save()}
        >
          {saving ? 'Saving…' : saved ? 'Saved ✓' : 'Save'}
        </button>
      </div>
    </section>
  );
}
