// The shell's native dialogs. A cancelled pick answers null; a picked path is
// readable and writable through the fs module until the program ends.
import { invoke } from './core';

export interface OpenOptions {
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
}

/** One path, or a list of paths when `multiple` is set; null when cancelled. */
export function open(options: OpenOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenOptions & { multiple?: false }): Promise<string | null>;
export function open(options: OpenOptions = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', {
    directory: options.directory ?? false,
    multiple: options.multiple ?? false,
    ...(options.defaultPath === undefined ? {} : { defaultPath: options.defaultPath }),
  });
}

/** Where to save, or null when cancelled. */
export function save(options: { defaultPath?: string } = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', options.defaultPath === undefined ? {} : { defaultPath: options.defaultPath });
}

/** True only for a yes. */
export function confirm(message: string, options: { title?: string } = {}): Promise<boolean> {
  return invoke('plugin:dialog|confirm', { message, ...options });
}

export function message(text: string, options: { title?: string } = {}): Promise<void> {
  return invoke('plugin:dialog|message', { message: text, ...options });
}
