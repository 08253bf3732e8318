// One of the three round window buttons; its glyph shows only while the pointer is over it.
import { useState } from 'preact/hooks';
import { windowAction, type WindowActionName } from './windowAction';

export interface WindowButtonRecord {
  colour: string;
  action: WindowActionName;
  tooltip: string;
  glyph: string;
}

export const WINDOW_BUTTONS: readonly WindowButtonRecord[] = [
  { colour: '#ff5f57', action: 'close', tooltip: 'Close', glyph: '✕' },
  { colour: '#febc2e', action: 'minimize', tooltip: 'Minimize', glyph: '–' },
  { colour: '#28c840', action: 'toggleMaximize', tooltip: 'Zoom', glyph: '+' },
];

export function WindowButton({ button }: { button: WindowButtonRecord }) {
  const [hover, setHover] = useState(false);
  return (
    <button
      type="button"
      class="tv-window-button"
      style={{ background: button.colour }}
      title={button.tooltip}
      aria-label={button.tooltip}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      onClick={() => void windowAction(button.action)}
    >
      {hover ? button.glyph : null}
    </button>
  );
}
