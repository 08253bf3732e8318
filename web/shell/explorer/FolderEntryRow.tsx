// A file directly inside the opened folder.
import { CloseIcon } from '../icons';
import { listedHandle, type FolderEntry } from '../files';
import { renameFolderEntry } from '../renameFile';
import { activePath, buffers, fileAtPath, openEntry } from '../store';
import { confirmDeleteEntry } from './deleteQuestions';
import { ExplorerRow } from './ExplorerRow';

/**
 * Whether the entry is, without waiting for an answer, the file open at its path: the listing's
 * own handle is the open file's, or the listing keeps none and the path is the file. Any other
 * entry is asked about on the click, and read then when it is not open.
 */
function isOpenNow(path: string): boolean {
  const listed = listedHandle(path);
  return listed == null ? buffers.peek().has(path) : fileAtPath(path, listed) === 'open';
}

export function FolderEntryRow({ entry }: { entry: FolderEntry }) {
  return (
    <ExplorerRow
      path={entry.path}
      label={entry.name}
      active={entry.path === activePath.value}
      onClick={() => void openEntry(entry.path)}
      isOpen={() => isOpenNow(entry.path)}
      onRename={(newPath) => void renameFolderEntry(entry.path, newPath)}
      buttons={[{ title: 'Delete', face: <CloseIcon size={12} />, action: () => void confirmDeleteEntry(entry.path) }]}
    />
  );
}
