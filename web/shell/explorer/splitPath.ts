// Which part of a workspace path an inline rename keeps.
import { displayName } from '../paths';

/** The folder part a renamed file keeps, and the name the rename field starts from. */
export function splitPath(path: string): { folder: string; name: string } {
  if (path.startsWith('untitled:')) return { folder: '', name: displayName(path) };
  const slash = path.lastIndexOf('/');
  if (slash < 0) return { folder: '', name: path };
  return { folder: path.slice(0, slash), name: path.slice(slash + 1) };
}

/** The path a rename to `typed` gives: the folder part, "/" and the typed name. */
export function renamedPath(folder: string, typed: string): string {
  return folder ? `${folder}/${typed}` : typed;
}
