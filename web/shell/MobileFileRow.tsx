// A file row of the phone's file list: the page icon and the name; a tap opens the file.
import type { ComponentChildren } from 'preact';
import { FileIcon } from './icons';
import { activePath, openPath } from './store';

interface MobileFileRowProps {
  path: string;
  name: string;
  /** Left padding in pixels. */
  indent: number;
  /** Drawn at the right end. */
  trailing?: ComponentChildren;
  /** Marks the active row with a bar at its left edge as well. */
  barWhenActive?: boolean;
}

export function MobileFileRow({ path, name, indent, trailing, barWhenActive = false }: MobileFileRowProps) {
  const active = path === activePath.value;
  const look = active ? ` tv-phone-row-active${barWhenActive ? ' tv-phone-row-bar' : ''}` : '';
  return (
    <button type="button" class={`tv-phone-row mono${look}`} style={{ paddingLeft: `${indent}px` }} onClick={() => openPath(path)}>
      <FileIcon size={17} class="tv-phone-row-page" />
      <span class="tv-phone-row-name">{name}</span>
      {trailing}
    </button>
  );
}
