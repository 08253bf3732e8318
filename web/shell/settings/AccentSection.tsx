// ACCENT COLOR: one round swatch per colour, the current one ringed and checked.
import { CheckIcon } from '../icons';
import { accent, setAccent } from '../store';
import { SectionTitle } from './SectionTitle';

export const accentChoices = ['#ff6400', '#3ddc97', '#5b8cff', '#c792ea', '#ff5d8f', '#ffb020'] as const;

export function AccentSection() {
  // A stored colour may be written in capitals.
  const current = accent.value.toLowerCase();
  return (
    <section>
      <SectionTitle>ACCENT COLOR</SectionTitle>
      <div class="tv-settings-swatches">
        {accentChoices.map((colour) => {
          const chosen = colour === current;
          return (
            <button
              key={colour}
              type="button"
              class={`tv-settings-swatch${chosen ? ' tv-settings-chosen' : ''}`}
              style={{ background: colour, '--swatch': colour }}
              title={colour}
              aria-pressed={chosen}
              onClick={() => setAccent(colour)}
            >
              {chosen && <CheckIcon size={15} />}
            </button>
          );
        })}
      </div>
    </section>
  );
}
