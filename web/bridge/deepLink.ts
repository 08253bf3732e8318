// Custom URL-scheme links handed to the program: the ones it was started with,
// and later ones as they arrive.
import { invoke } from './core';
import { listen, type UnlistenFn } from './event';

export const NEW_URL_EVENT = 'deep-link://new-url';

/** The links the program was started with or last handed, or null when there are none. */
export function getCurrent(): Promise<string[] | null> {
  return invoke<string[] | null>('plugin:deep-link|get_current');
}

/** Calls `handler` with the links of every later hand-over. */
export function onOpenUrl(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  return listen<string[]>(NEW_URL_EVENT, handler);
}
