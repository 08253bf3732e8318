// The frameless window's controls for the title bar; each command acts on the
// window that calls it.
import { invoke } from './core';
import { listen, type UnlistenFn } from './event';

/** Raised when the window is to close from outside the page: the window manager, a signal. */
export const CLOSE_REQUESTED_EVENT = 'window://close-requested';

export interface ShellWindow {
  /** Closes the window at once, without asking the page again. */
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

/** Calls `handler` when the shell asks to close; the window stays until the page closes it, or the shell's limit passes. */
export function onCloseRequested(handler: () => void): Promise<UnlistenFn> {
  return listen<unknown>(CLOSE_REQUESTED_EVENT, handler);
}
