// The bar across the top of the window: it moves the frameless window in the desktop shell,
// carries its buttons, names the active file and holds the switches of the workspace.
import { ShareControl } from '../account/ShareControl';
import { AccountMenu } from './AccountMenu';
import { MarkdownModeSwitch } from './MarkdownModeSwitch';
import { displayName } from './paths';
import { coarsePointer, isDesktopShell } from './platform';
import { activePath, narrow, paletteOpen } from './store';
import { ThemeSwitch } from './ThemeSwitch';
import { WINDOW_BUTTONS, WindowButton } from './WindowButton';
import './titleBar.css';

// The shell's drag script moves the window only on a press directly on an element with this
// marker, so the title's text and the buttons inside never start a drag.
const DRAG_REGION = { 'data-tovren-drag-region': '' };

export function TitleBar() {
  return (
    <header class={`tv-titlebar${coarsePointer ? ' tv-coarse' : ''}`} {...DRAG_REGION}>
      {isDesktopShell && (
        <div class="tv-window-buttons">
          {WINDOW_BUTTONS.map((button) => (
            <WindowButton key={button.action} button={button} />
          ))}
        </div>
      )}
      <div class="tv-title" {...DRAG_REGION}>
        <span class="tv-title-text">
          {displayName(activePath.value)}
          {!narrow.value && <span class="tv-title-suffix"> — tovren-core</span>}
        </span>
      </div>
      <div class="tv-titlebar-controls">
        <MarkdownModeSwitch />
        <ShareControl />
        <ThemeSwitch />
        {!narrow.value && (
          <button
            type="button"
            class="tv-palette-button mono"
            title="Command palette"
            onClick={() => (paletteOpen.value = !paletteOpen.peek())}
          >
            ⌘K
          </button>
        )}
        <AccountMenu />
      </div>
    </header>
  );
}
