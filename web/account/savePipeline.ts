// Where the text of every edit and every save of a file ends up: the workspace buffer and, on
// this device, the local cache, the last-save time and the version history. The cloud copy, the
// disk write and the automatic push join these functions when they arrive, so that their
// callers stay as they are.
import { demoContent } from '../shell/demo';
import { getBuffer, setBuffer } from '../shell/store';
import { markLastSynced, readBufferCache, recordSnapshot, writeBufferCache } from '../vcs/localStore';

/** A file as the cloud file store answers it. */
export interface CloudFile {
  content: string;
}

/** The text of a path: its buffer (an empty one counts), else its cached copy, else its sample text, else empty. */
export function contentOf(path: string): string {
  return getBuffer(path) ?? readBufferCache(path) ?? demoContent(path);
}

/** What every save keeps on this device, the explicit one and the debounced one alike. */
export function storeSavedText(path: string, text: string): void {
  setBuffer(path, text);
  // The cache first: when storage is full it is the current text that must fit.
  writeBufferCache(path, text);
  markLastSynced();
  recordSnapshot(path, text);
}

/** The debounced save of an edited file, and the save of a restored version. */
export function persistFile(path: string, text: string): void {
  storeSavedText(path, text);
}

/** The cloud copy of a file; null until the cloud file store is part of the build. */
export async function fetchCloudFile(_path: string): Promise<CloudFile | null> {
  return null;
}

const COLLAB_NAME_KEY = 'tovren.collab.name';

/** A fresh "User " name with a number drawn evenly from 1000 to 9999. */
function drawCollaboratorName(): string {
  return `User ${1000 + Math.floor(Math.random() * 9000)}`;
}

/** The name others see in a collaboration session: made once and kept on this device. */
export function collaboratorName(): string {
  try {
    const stored = localStorage.getItem(COLLAB_NAME_KEY);
    if (stored) return stored;
    const name = drawCollaboratorName();
    localStorage.setItem(COLLAB_NAME_KEY, name);
    return name;
  } catch {
    return drawCollaboratorName();
  }
}
