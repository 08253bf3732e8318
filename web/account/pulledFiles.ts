// After a pull the cloud copies hold the repository's text: the files this page holds take it
// over, or their next save would send the old text back over what was pulled. The user's yes to
// the pull covers the texts of the moment the pull started; what was typed while it was under way
// is kept as a version before the pulled text replaces it.
import { activePath, buffers, currentEditor, getBuffer, setBuffer } from '../shell/store';
import { cachedPaths, keepSnapshot, readBufferCache, writeBufferCache } from '../vcs/localStore';
import { fetchCloudFile } from './cloudFiles';

/** The text of each path the page holds when a pull starts. */
export type NotedTexts = ReadonlyMap<string, string>;

function heldPaths(): Set<string> {
  return new Set([...buffers.peek().keys(), ...cachedPaths()]);
}

/** The editor's text for the file it shows, which its pending save has not stored yet. */
function currentText(path: string): string | null {
  const editor = currentEditor.peek();
  if (editor && activePath.peek() === path) return editor.state.doc.toString();
  return getBuffer(path) ?? readBufferCache(path);
}

export function noteHeldTexts(): NotedTexts {
  const noted = new Map<string, string>();
  for (const path of heldPaths()) {
    const text = currentText(path);
    if (text !== null) noted.set(path, text);
  }
  return noted;
}

async function reloadPath(path: string, noted: NotedTexts): Promise<void> {
  const cloud = await fetchCloudFile(path);
  if (cloud === null) return;
  const text = cloud.content;
  const current = currentText(path);
  // Nothing else may hold it: a save under 15 s after the newest version recorded none.
  if (current !== null && current !== text && current !== noted.get(path)) keepSnapshot(path, current);
  if (getBuffer(path) !== null && getBuffer(path) !== text) setBuffer(path, text);
  if (readBufferCache(path) !== null && readBufferCache(path) !== text) writeBufferCache(path, text);
  const editor = currentEditor.peek();
  if (editor && activePath.peek() === path && editor.state.doc.toString() !== text) {
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text } });
  }
}

/** Reloads every path the page holds from its cloud copy; `noted` is what the pull started from. */
export async function reloadPulledFiles(noted: NotedTexts): Promise<void> {
  await Promise.all([...heldPaths()].map((path) => reloadPath(path, noted)));
}
