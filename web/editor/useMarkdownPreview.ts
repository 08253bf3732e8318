// The rendering of the active markdown file, made a moment after the typing stops.
import type { Text } from '@codemirror/state';
import { effect, type ReadonlySignal } from '@preact/signals';
import { useEffect, useState } from 'preact/hooks';

export const PREVIEW_DELAY_MS = 180;

type Renderer = typeof import('./MarkdownRenderer');
let renderer: Promise<Renderer> | undefined;

/** The renderer's module, loaded once; a failed load is tried again by the next render. */
export function loadRenderer(): Promise<Renderer> {
  renderer ??= import('./MarkdownRenderer').catch((error: unknown) => {
    renderer = undefined;
    throw error;
  });
  return renderer;
}

/**
 * The HTML of `content`, `delayMs` after its last change while `on`. A render that a newer
 * change overtook, or that finishes after the host went away, is dropped; one that fails keeps
 * the last rendering, as does switching the preview off. The text is a signal so that a change
 * only restarts the wait, without rendering the host again; an editor's document is read out
 * only when it is rendered.
 */
export function useMarkdownPreview(content: ReadonlySignal<Text | string>, on: boolean, delayMs = PREVIEW_DELAY_MS): string {
  const [html, setHtml] = useState('');
  useEffect(() => {
    if (!on) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // Counts the changes, so that a render knows whether a newer one has come since it started.
    let changes = 0;
    const stopWatching = effect(() => {
      const text = content.value;
      const change = ++changes;
      clearTimeout(timer);
      timer = setTimeout(() => {
        loadRenderer().then(
          ({ render }) => {
            if (change !== changes) return;
            let next: string;
            try {
              next = render(text.toString());
            } catch {
              return;
            }
            setHtml(next);
          },
          () => {},
        );
      }, delayMs);
    });
    return () => {
      stopWatching();
      // Whatever is under way now is dropped.
      changes += 1;
      clearTimeout(timer);
    };
  }, [content, on, delayMs]);
  return html;
}
