// The status bar's language control: shows the language of the active file and lets the user pin
// another one, or go back to detection.
import { useEffect, useRef, useState } from 'preact/hooks';
import { shownLanguage } from '../editor/useEditorRequests';
import { LANGUAGES, languageLabel, type LanguageId, type LanguageInfo } from '../editor/languages';
import { detectedLanguage, manualLanguage } from './store';

/** Rows whose label holds the query in any letter case, or whose id holds it lower-cased; untrimmed. */
export function filterLanguages(query: string): LanguageInfo[] {
  const lower = query.toLowerCase();
  return LANGUAGES.filter(({ id, label }) => label.toLowerCase().includes(lower) || id.includes(lower));
}

/** Choosing the detected language is the same as going back to detection. */
export function chooseLanguage(id: LanguageId): void {
  manualLanguage.value = id === detectedLanguage.peek() ? null : id;
}

export function toggleAutoDetect(): void {
  manualLanguage.value = manualLanguage.peek() === null ? detectedLanguage.peek() : null;
}

function LanguagePopup({ onChosen }: { onChosen: () => void }) {
  const [query, setQuery] = useState('');
  const search = useRef<HTMLInputElement>(null);
  useEffect(() => search.current?.focus(), []);
  const shown = shownLanguage();
  const detected = detectedLanguage.value;
  const auto = manualLanguage.value === null;
  return (
    <div class="tv-lang-popup" role="dialog" aria-label="Select language mode">
      <input
        ref={search}
        class="tv-lang-search"
        placeholder="Search languages…"
        value={query}
        onInput={(event) => setQuery(event.currentTarget.value)}
      />
      <div class="tv-lang-list" role="listbox">
        {filterLanguages(query).map(({ id, label }) => (
          <div
            key={id}
            role="option"
            aria-selected={id === shown}
            class={`tv-lang-row${id === shown ? ' tv-lang-row-shown' : ''}`}
            onClick={() => {
              chooseLanguage(id);
              onChosen();
            }}
          >
            <span>{label}</span>
            {id === detected && <span class="tv-lang-detected">DETECTED</span>}
          </div>
        ))}
      </div>
      <button type="button" class="tv-lang-auto" role="switch" aria-checked={auto} onClick={toggleAutoDetect}>
        <span>Auto-detect</span>
        <span class={`tv-switch${auto ? ' tv-switch-on' : ''}`}>
          <span class="tv-switch-knob" />
        </span>
      </button>
    </div>
  );
}

/** The popup closes only through its trigger or a choice; its query starts empty each time. */
export function LanguagePicker() {
  const [open, setOpen] = useState(false);
  const mode = manualLanguage.value === null ? 'auto' : 'manual';
  return (
    <div class="tv-lang">
      <button type="button" class="tv-lang-trigger" title="Select language mode" onClick={() => setOpen(!open)}>
        {languageLabel(shownLanguage())} · {mode}
      </button>
      {open && <LanguagePopup onChosen={() => setOpen(false)} />}
    </div>
  );
}
