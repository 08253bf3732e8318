// THEME: dark or light for the whole interface.
import { setTheme, theme, type Theme } from '../store';
import { SectionTitle } from './SectionTitle';

const THEMES: readonly { value: Theme; label: string }[] = [
  { value: 'dark', label: 'Dark' },
  { value: 'light', label: 'Light' },
];

export function ThemeSection() {
  const current = theme.value;
  return (
    <section>
      <SectionTitle>THEME</SectionTitle>
      <div class="tv-settings-themes" role="group" aria-label="Theme">
        {THEMES.map(({ value, label }) => (
          <button
            key={value}
            type="button"
            class={`tv-settings-theme${value === current ? ' tv-settings-chosen' : ''}`}
            aria-pressed={value === current}
            onClick={() => setTheme(value)}
          >
            {label}
          </button>
        ))}
      </div>
    </section>
  );
}
