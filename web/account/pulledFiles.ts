// After a pull the cloud copies hold the repository's text: the files this page holds take it
// over, or their next save would send the old text back over what was pulled.
import { activePath, buffers, currentEditor, getBuffer, setBuffer } from '../shell/store';
import { cachedPaths, readBufferCache, writeBufferCache } from '../vcs/localStore';
import { fetchCloudFile } from './cloudFiles';

async function reloadPath(path: string): Promise<void> {
  const cloud = await fetchCloudFile(path);
  if (cloud === null) return;
  const text = cloud.content;
  if (getBuffer(path) !== null && getBuffer(path) !== text) setBuffer(path, text);
  if (readBufferCache(path) !== null && readBufferCache(path) !== text) writeBufferCache(path, text);
  const editor = currentEditor.peek();
  if (editor && activePath.peek() === path && editor.state.doc.toString() !== text) {
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text } });
  }
}

export async function reloadPulledFiles(): Promise<void> {
  const paths = new Set([...buffers.peek().keys(), ...cachedPaths()]);
  await Promise.all([...paths].map(reloadPath));
}
