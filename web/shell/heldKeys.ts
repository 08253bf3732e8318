// Keys typed while what they are meant for is not there yet: the command palette still loading,
// a file still being read. They are kept from whatever has the focus meanwhile, in order, and
// handed on once it is there; shortcuts (with Ctrl, Alt or Meta) act as ever. One hold at a time:
// a new one ends the one before, which keeps what it held so far.

/** The keys an editor takes besides the characters typed. */
const EDITING_KEYS = new Set(['Enter', 'Backspace', 'Delete', 'Tab']);

interface Holding {
  keys: string[];
  onOther?: (key: string) => void;
}

let holding: Holding | null = null;

function onKeyDown(event: KeyboardEvent): void {
  if (event.ctrlKey || event.metaKey || event.altKey || !holding) return;
  event.preventDefault();
  event.stopPropagation();
  if ([...event.key].length === 1 || EDITING_KEYS.has(event.key)) holding.keys.push(event.key);
  else holding.onOther?.(event.key);
}

function stop(): void {
  holding = null;
  window.removeEventListener('keydown', onKeyDown, true);
}

export interface KeyHold {
  /** Whether no later hold or press has taken the keys from this one. */
  holds(): boolean;
  /** Ends the hold when it is still holding; answers its keys in order. */
  end(): string[];
}

/**
 * Starts keeping the keys: the characters typed and the editing keys, in order. Any other key
 * goes to `onOther` and no further.
 */
export function holdKeys(onOther?: (key: string) => void): KeyHold {
  const own: Holding = { keys: [], onOther };
  holding = own;
  window.addEventListener('keydown', onKeyDown, true);
  // What reaches the editor by other ways than keys (a paste, a composition) is kept out too.
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && focused.closest('.cm-editor')) focused.blur();
  return {
    holds: () => holding === own,
    end: () => {
      if (holding === own) stop();
      return own.keys;
    },
  };
}

/** Whether a hold is under way. */
export function keysHeld(): boolean {
  return holding !== null;
}

/** Ends the hold under way, if any, for a press whose keys go where the focus is; it keeps its keys. */
export function endKeyHold(): void {
  if (holding) stop();
}
