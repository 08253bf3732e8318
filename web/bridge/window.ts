// The frameless window's controls for the title bar; each command acts on the
// window that calls it.
import { invoke } from './core';

export interface ShellWindow {
  close(): Promise<void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
}

const currentWindow: ShellWindow = {
  close: () => invoke('plugin:window|close'),
  minimize: () => invoke('plugin:window|minimize'),
  toggleMaximize: () => invoke('plugin:window|toggle_maximize'),
};

export function getCurrentWindow(): ShellWindow {
  return currentWindow;
}
