// One row of the explorer: a file or folder of a tree, or an entry of the opened folder. A file
// row with a rename action turns into a name field while it is being renamed.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { ChevronIcon } from '../icons';
import { keepFocusOnPress, openOnPress, openUnopenedOnPress } from '../openOnPress';
import { InlineNameInput } from './InlineNameInput';
import { renamedPath, splitPath } from './splitPath';

export interface RowButton {
  title: string;
  face: ComponentChildren;
  action: () => void;
}

interface Props {
  path: string;
  label: string;
  /** Tree rows are indented by depth; entries of the opened folder have no depth. */
  depth?: number;
  /** Folder rows show a chevron, turned down while expanded. */
  expanded?: boolean;
  active: boolean;
  /** Folder rows: expands or collapses. */
  onClick?: () => void;
  /**
   * File rows, opened on the press: brings the file in, shown while `shows` says so, and answers
   * the path it is open under, or null when it did not open.
   */
  open?: (shows: () => boolean) => Promise<string | null>;
  /** File rows: whether the file is open already; a press then shows it at once, as a press on its tab does. */
  isOpen?: () => boolean;
  /** Given for renamable files: commits the new path. */
  onRename?: (newPath: string) => void;
  buttons: RowButton[];
}

export function ExplorerRow({ path, label, depth, expanded, active, onClick, open, isOpen, onRename, buttons }: Props) {
  const [editing, setEditing] = useState(false);
  const folder = expanded !== undefined;
  const keep = splitPath(path).folder;
  const all: RowButton[] = onRename ? [{ title: 'Rename', face: '✎', action: () => setEditing(true) }, ...buttons] : buttons;
  const style = depth === undefined ? undefined : { paddingLeft: `${14 + 12 * depth}px` };
  const classes = ['tv-row', depth === undefined ? 'tv-row-entry' : '', active ? 'tv-row-active' : ''].join(' ').trim();
  return (
    <div
      class={classes}
      style={style}
      data-path={path}
      data-kind={folder ? 'dir' : 'file'}
      title={editing ? undefined : label}
      onMouseDown={(event) => {
        if (editing) return;
        if (!open) keepFocusOnPress(event);
        else if (isOpen?.()) openOnPress(event, path, () => void open(() => true));
        else openUnopenedOnPress(event, path, open);
      }}
      onClick={(event) => {
        if (editing) return;
        if (!open) onClick?.();
        // A click from a script or an assistive tool comes without a press.
        else if (event.detail === 0) void open(() => true);
      }}
    >
      {depth !== undefined && (
        <span class="tv-row-slot">{folder && <ChevronIcon size={11} class={expanded ? 'tv-chevron-down' : undefined} />}</span>
      )}
      {editing && onRename ? (
        <InlineNameInput
          value={label}
          label={`New name for ${label}`}
          onEnd={() => setEditing(false)}
          onCommit={(text) => onRename(renamedPath(keep, text))}
        />
      ) : (
        <span class="tv-row-label">{label}</span>
      )}
      {!editing && (
        <span class="tv-row-buttons">
          {all.map((button) => (
            <button
              type="button"
              key={button.title}
              class="tv-row-button"
              title={button.title}
              aria-label={`${button.title} ${label}`}
              onClick={(event) => {
                event.stopPropagation();
                button.action();
              }}
            >
              {button.face}
            </button>
          ))}
        </span>
      )}
    </div>
  );
}
