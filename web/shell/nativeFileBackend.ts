// Files in both shells, through the shell's dialogs and file-system module. A record's handle
// is its operating-system path, as the dialog answered it.
import * as dialog from '../bridge/dialog';
import * as fs from '../bridge/fs';
import type { FileBackend, FileRecord, FolderListing } from './files';
import { saveRecord } from './saveRecord';

const SEPARATORS = /[\\/]/;

/** The last piece after "/" or "\"; the whole path when that piece is empty. */
export function nativeBaseName(path: string): string {
  const pieces = path.split(SEPARATORS);
  return pieces[pieces.length - 1] || path;
}

/**
 * A folder's file path, with the folder's own separator. A folder that already ends in a
 * separator (a drive or file-system root) gets no second one, so a file keeps one path however
 * it was reached.
 */
export function joinNative(folder: string, name: string): string {
  const separator = folder.includes('\\') ? '\\' : '/';
  return SEPARATORS.test(folder.slice(-1)) ? `${folder}${name}` : `${folder}${separator}${name}`;
}

// A dialog answers one path, or nothing when cancelled; anything else is no pick.
function pickedPath(answer: unknown): string | null {
  return typeof answer === 'string' ? answer : null;
}

async function readRecord(path: string): Promise<FileRecord> {
  const content = await fs.readTextFile(path);
  return { name: nativeBaseName(path), path, content, handle: path };
}

async function saveFileAs(suggestedName: string, text: string): Promise<FileRecord | null> {
  const path = pickedPath(await dialog.save({ defaultPath: suggestedName }));
  if (path === null) return null;
  await fs.writeTextFile(path, text);
  return { name: nativeBaseName(path), path, content: text, handle: path };
}

/** The paths of the files the folder opened last listed: each is its file's own path on disk. */
let listedPaths = new Set<string>();
/** Those of them that are links. */
let listedLinks = new Set<string>();

async function openFolder(): Promise<FolderListing | null> {
  const folder = pickedPath(await dialog.open({ directory: true, multiple: false }));
  if (folder === null) return null;
  const files = (await fs.readDir(folder)).filter((entry) => entry.isFile);
  const entries = files.map((entry) => ({ name: entry.name, path: joinNative(folder, entry.name) })).sort((a, b) => a.name.localeCompare(b.name));
  listedPaths = new Set(entries.map((entry) => entry.path));
  listedLinks = new Set(files.filter((entry) => entry.isSymlink).map((entry) => joinNative(folder, entry.name)));
  return { name: nativeBaseName(folder), entries };
}

/**
 * Whether two paths lead to one file once their links are resolved. A path the shell cannot
 * resolve within its scope is no file of the other's.
 */
export async function sameNativeFile(path: string, other: string): Promise<boolean> {
  const [one, two] = await Promise.all([fs.realPath(path), fs.realPath(other)]).catch(() => [null, null]);
  return typeof one === 'string' && one === two;
}

/** Whether the path is a link whose file is gone: its folder lists it as neither a file nor a folder. */
async function leadsNowhere(path: string): Promise<boolean> {
  const name = nativeBaseName(path);
  const entries = await fs.readDir(path.slice(0, -name.length - 1) || '/').catch(() => []);
  return entries.some((entry) => entry.name === name && entry.isSymlink && !entry.isFile && !entry.isDirectory);
}

export const nativeFileBackend: FileBackend = {
  async openFile() {
    const path = pickedPath(await dialog.open({ multiple: false, directory: false }));
    return path === null ? null : readRecord(path);
  },

  saveFile(record, text) {
    const { handle } = record;
    const write = typeof handle === 'string' ? () => fs.writeTextFile(handle, text) : null;
    return saveRecord(record, text, write, saveFileAs);
  },

  saveFileAs,
  openFolder,

  async openFolderEntry(path) {
    try {
      return await readRecord(path);
    } catch {
      return null;
    }
  },

  async deleteEntry(record) {
    if (typeof record.handle !== 'string') return false;
    try {
      await fs.remove(record.handle);
      return true;
    } catch {
      return false;
    }
  },

  async readOnDisk(record) {
    const path = record.handle as string;
    try {
      return await fs.readTextFile(path);
    } catch (error) {
      // A link that leads nowhere is outside the scope: its file is gone.
      if (await fs.exists(path).then((there) => !there, () => leadsNowhere(path))) return null;
      throw error;
    }
  },

  capabilities: () => ({ open: true, save: true, folder: true }),

  // A listed entry's path is its file's path on disk, the handle it is read with. An entry renamed
  // in the workspace since has none: its file is the one holding its new path.
  listedHandle: (path) => (listedPaths.has(path) ? path : undefined),

  async listedLinkTarget(handle) {
    return typeof handle === 'string' && listedLinks.has(handle) ? fs.realPath(handle).catch(() => null) : null;
  },
};
