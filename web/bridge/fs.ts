// The shell's file-system module: text files, folders and removal within the
// home folder and the paths picked in the shell's dialogs. Failures reject
// with the shell's error text, which names the path.
import { invoke } from './core';

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
}

/** The file's text; rejects a file that is not valid UTF-8. */
export function readTextFile(path: string): Promise<string> {
  return invoke<string>('plugin:fs|read_text_file', { path });
}

/** Creates or replaces the whole file; a failed write leaves the old file as it was. */
export function writeTextFile(path: string, contents: string): Promise<void> {
  return invoke<void>('plugin:fs|write_text_file', { path, contents });
}

/** The folder's direct entries, sorted by name. */
export function readDir(path: string): Promise<DirEntry[]> {
  return invoke<DirEntry[]>('plugin:fs|read_dir', { path });
}

/** Removes a file, a symlink or an empty folder. */
export function remove(path: string): Promise<void> {
  return invoke<void>('plugin:fs|remove', { path });
}

/** Where the path leads with its links resolved; rejects when that is outside the scope. */
export function realPath(path: string): Promise<string> {
  return invoke<string>('plugin:fs|real_path', { path });
}

export function exists(path: string): Promise<boolean> {
  return invoke<boolean>('plugin:fs|exists', { path });
}

export function mkdir(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  return invoke<void>('plugin:fs|mkdir', { path, recursive: options.recursive ?? false });
}

export async function readFile(path: string): Promise<Uint8Array> {
  return Uint8Array.from(await invoke<number[]>('plugin:fs|read_file', { path }));
}

/** The file's lines without their line ends, fetched from the shell a batch at a time. */
export async function* readTextFileLines(path: string): AsyncGenerator<string, void, undefined> {
  const id = await invoke<number>('plugin:fs|read_text_file_lines', { path });
  for (;;) {
    const lines = await invoke<string[] | null>('plugin:fs|read_text_file_lines_next', { id });
    if (lines === null) return;
    yield* lines;
  }
}
