// The shell's opener: mail, telephone and web links go to the desktop's default
// handler; any other URL is refused.
import { invoke } from './core';

export function openUrl(url: string): Promise<void> {
  return invoke('plugin:opener|open_url', { url });
}
