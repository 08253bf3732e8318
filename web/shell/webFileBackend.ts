// Files in the hosted web app, through the File System Access API. Where the browser lacks the
// pickers, a hidden file input reads a file and a download saves one; neither leaves a handle.
import type { FileBackend, FileRecord, FolderListing } from './files';
import { saveRecord } from './saveRecord';

interface Pickers {
  showOpenFilePicker?: () => Promise<FileSystemFileHandle[]>;
  showSaveFilePicker?: (options: { suggestedName: string }) => Promise<FileSystemFileHandle>;
  showDirectoryPicker?: () => Promise<FileSystemDirectoryHandle>;
}

const pickers = () => window as unknown as Pickers;

/** How long a file input waits after the window regains the focus before it counts as cancelled. */
export const CHOOSER_GRACE_MS = 500;
const REVOKE_AFTER_MS = 1000;

// The folder opened last and the handles of its files, by workspace path.
let openDirectory: FileSystemDirectoryHandle | null = null;
let folderHandles = new Map<string, FileSystemFileHandle>();

// A cancelled picker rejects with an AbortError; it is no failure, just no pick.
async function unlessAborted<T>(pick: () => Promise<T>): Promise<T | null> {
  try {
    return await pick();
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') return null;
    throw error;
  }
}

// Strict, like the shell's reads: a file that is not UTF-8 fails instead of opening with
// replacement characters that a later save would write back.
async function readText(file: Blob): Promise<string> {
  return new TextDecoder('utf-8', { fatal: true }).decode(await file.arrayBuffer());
}

/**
 * What each handle's file was when the page last read or wrote it through that handle: its size,
 * its modification time and its text. A file of the same size and time holds that text still, so
 * it need not be read again to be known.
 */
const seen = new WeakMap<FileSystemFileHandle, { size: number; lastModified: number; text: string }>();

function see(handle: FileSystemFileHandle, file: File, text: string): void {
  if (typeof file.lastModified === 'number') seen.set(handle, { size: file.size, lastModified: file.lastModified, text });
}

async function readThrough(handle: FileSystemFileHandle): Promise<string> {
  const file = await handle.getFile();
  const known = seen.get(handle);
  if (known && known.size === file.size && known.lastModified === file.lastModified) return known.text;
  const text = await readText(file);
  see(handle, file, text);
  return text;
}

async function writeThrough(handle: FileSystemFileHandle, text: string): Promise<void> {
  seen.delete(handle);
  const stream = await handle.createWritable();
  await stream.write(text);
  await stream.close();
  // Unknown when the file cannot be looked at now: the next read reads it whole.
  await handle.getFile().then((file) => see(handle, file, text), () => undefined);
}

// The entry's name inside the open folder: the workspace path after its first "/".
function nameInFolder(path: string): string {
  const slash = path.indexOf('/');
  return slash < 0 ? path : path.slice(slash + 1);
}

function pickWithFileInput(): Promise<FileRecord | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.style.display = 'none';
    let settled = false;
    let picked = false;
    let graceTimer: ReturnType<typeof setTimeout> | undefined;
    const settle = (finish: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(graceTimer);
      window.removeEventListener('focus', onFocus);
      input.remove();
      finish();
    };
    // The chooser gives no cancel signal of its own: the focus coming back without a change
    // soon after means nothing was picked. A pick already made waits for its text, however long.
    const onFocus = () => {
      graceTimer = setTimeout(() => {
        if (!picked) settle(() => resolve(null));
      }, CHOOSER_GRACE_MS);
    };
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) {
        settle(() => resolve(null));
        return;
      }
      picked = true;
      readText(file).then(
        (content) => settle(() => resolve({ name: file.name, path: file.name, content })),
        (error) => settle(() => reject(error)),
      );
    });
    window.addEventListener('focus', onFocus, { once: true });
    document.body.appendChild(input);
    input.click();
  });
}

function download(name: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
}

async function saveFileAs(suggestedName: string, text: string): Promise<FileRecord | null> {
  const { showSaveFilePicker } = pickers();
  if (!showSaveFilePicker) {
    download(suggestedName, text);
    return { name: suggestedName, path: suggestedName, content: text };
  }
  const handle = await unlessAborted(() => showSaveFilePicker({ suggestedName }));
  if (!handle) return null;
  await writeThrough(handle, text);
  return { name: handle.name, path: handle.name, content: text, handle };
}

async function openFolder(): Promise<FolderListing | null> {
  const { showDirectoryPicker } = pickers();
  if (!showDirectoryPicker) return null;
  const directory = await unlessAborted(() => showDirectoryPicker());
  if (!directory) return null;
  const handles = new Map<string, FileSystemFileHandle>();
  const entries = [];
  for await (const [name, entry] of directory.entries()) {
    if (entry.kind !== 'file') continue;
    const path = `${directory.name}/${name}`;
    handles.set(path, entry as FileSystemFileHandle);
    entries.push({ name, path });
  }
  entries.sort((a, b) => a.name.localeCompare(b.name));
  openDirectory = directory;
  folderHandles = handles;
  return { name: directory.name, entries };
}

async function folderHandle(path: string): Promise<FileSystemFileHandle | null> {
  const known = folderHandles.get(path);
  if (known || !openDirectory) return known ?? null;
  const handle = await openDirectory.getFileHandle(nameInFolder(path));
  folderHandles = new Map(folderHandles).set(path, handle);
  return handle;
}

export const web: FileBackend = {
  async openFile() {
    const { showOpenFilePicker } = pickers();
    if (!showOpenFilePicker) return pickWithFileInput();
    const picked = await unlessAborted(() => showOpenFilePicker());
    const handle = picked?.[0];
    if (!handle) return null;
    const content = await readThrough(handle);
    return { name: handle.name, path: handle.name, content, handle };
  },

  saveFile(record, text) {
    const handle = record.handle as FileSystemFileHandle | undefined;
    const write = handle && pickers().showSaveFilePicker ? () => writeThrough(handle, text) : null;
    return saveRecord(record, text, write, saveFileAs);
  },

  saveFileAs,
  openFolder,

  async openFolderEntry(path) {
    try {
      const handle = await folderHandle(path);
      if (!handle) return null;
      const content = await readThrough(handle);
      return { name: handle.name, path, content, handle };
    } catch {
      return null;
    }
  },

  // Removes only the open folder's file that is the record's own, found by its handle's own name:
  // the workspace path may have been renamed, and a record from an earlier folder of the same
  // name must not take a file of the folder opened since.
  async deleteEntry(record) {
    const directory = openDirectory;
    const handle = record.handle as FileSystemFileHandle | undefined;
    if (!handle?.name || !directory) return false;
    try {
      const current = await directory.getFileHandle(handle.name);
      if (!(await current.isSameEntry(handle))) return false;
      await directory.removeEntry(handle.name);
      const handles = new Map(folderHandles);
      handles.delete(`${directory.name}/${handle.name}`);
      folderHandles = handles;
      return true;
    } catch {
      return false;
    }
  },

  async readOnDisk(record) {
    try {
      return await readThrough(record.handle as FileSystemFileHandle);
    } catch (error) {
      if (error instanceof DOMException && error.name === 'NotFoundError') return null;
      throw error;
    }
  },

  capabilities: () => ({ open: true, save: true, folder: Boolean(pickers().showDirectoryPicker) }),

  listedHandle: (path) => folderHandles.get(path),
};
