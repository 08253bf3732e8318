// The bar across the top of the window: it names the active file and, in the desktop shell,
// moves the frameless window. Of its right-hand group only the share control is built so far.
import { ShareControl } from '../account/ShareControl';
import { displayName } from './paths';
import { coarsePointer } from './platform';
import { activePath, narrow } from './store';
import './placeholders.css';

export function TitleBar() {
  return (
    <header class={`tv-titlebar${coarsePointer ? ' tv-titlebar-coarse' : ''}`} data-tovren-drag-region="">
      <div class="tv-title" data-tovren-drag-region="">
        <span class="tv-title-text">
          {displayName(activePath.value)}
          {!narrow.value && <span class="tv-title-suffix"> — tovren-core</span>}
        </span>
      </div>
      <div class="tv-title-right">
        <ShareControl />
      </div>
    </header>
  );
}
