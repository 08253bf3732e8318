// One row of the explorer: a file or folder of a tree, or an entry of the opened folder. A file
// row with a rename action turns into a name field while it is being renamed.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { ChevronIcon } from '../icons';
import { openOnPress } from '../openOnPress';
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
  onClick: () => void;
  /**
   * Given for file rows: whether the file is open already; a press then shows it at once, as a
   * press on its tab does. Any other row opens on the click.
   */
  isOpen?: () => boolean;
  /** Given for renamable files: commits the new path. */
  onRename?: (newPath: string) => void;
  buttons: RowButton[];
}

export function ExplorerRow({ path, label, depth, expanded, active, onClick, isOpen, onRename, buttons }: Props) {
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
        if (!editing && isOpen?.()) openOnPress(event, path, onClick);
      }}
      onClick={() => {
        if (!editing) onClick();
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
