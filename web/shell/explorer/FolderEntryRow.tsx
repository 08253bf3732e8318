// A file directly inside the opened folder.
import { CloseIcon } from '../icons';
import type { FolderEntry } from '../files';
import { renameFolderEntry } from '../renameFile';
import { activePath, entryOpenAt, openEntry } from '../store';
import { confirmDeleteEntry } from './deleteQuestions';
import { ExplorerRow } from './ExplorerRow';

export function FolderEntryRow({ entry }: { entry: FolderEntry }) {
  return (
    <ExplorerRow
      path={entry.path}
      label={entry.name}
      active={entry.path === activePath.value}
      open={(shows) => openEntry(entry.path, shows)}
      isOpen={() => entryOpenAt(entry.path) !== null}
      onRename={(newPath) => void renameFolderEntry(entry.path, newPath)}
      buttons={[{ title: 'Delete', face: <CloseIcon size={12} />, action: () => void confirmDeleteEntry(entry.path) }]}
    />
  );
}
