// The file model: the records the workspace keeps and the facade over the file
// back-ends. The back-ends themselves are not part of the build yet, so no
// folder entry can be read and every open answers the failure value.

export interface FileRecord {
  name: string;
  /** Workspace path: the key of the file's buffer, tab and record. */
  path: string;
  content: string;
  /** Lets the back-end write the file again without asking; absent on untitled records. */
  handle?: unknown;
}

export interface FolderEntry {
  name: string;
  path: string;
}

export interface FolderListing {
  name: string;
  entries: FolderEntry[];
}

let untitledCount = 0;

/** A new empty untitled record; numbers grow for the page's life and are never reused. */
export function makeUntitled(): FileRecord {
  untitledCount += 1;
  return { name: `untitled-${untitledCount}`, path: `untitled:${untitledCount}`, content: '' };
}

/** The file of an opened-folder entry, or null on any failure. */
export async function openFolderEntry(_path: string): Promise<FileRecord | null> {
  return null;
}
