// The small capitals heading every section of the settings drawer starts with.
import type { ComponentChildren } from 'preact';

export function SectionTitle({ children }: { children: ComponentChildren }) {
  return <h3 class="tv-settings-title">{children}</h3>;
}
