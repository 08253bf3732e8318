// Client of the hosted service's file store: the cloud copy of every file the editor saves.
import { apiFetch, markSessionLost, signedOutInShell } from './service';
import { createWriteQueue } from './writeQueue';

/** A file as the cloud file store answers it. */
export interface CloudFile {
  content: string;
}

/** The body of a cloud save; the key order is what the service reads. */
export interface CloudFileWrite {
  path: string;
  content: string;
  language: string;
}

/** Set once the page is going away: requests must then outlive it. */
let pageLeaving = false;

export function markPageLeaving(): void {
  pageLeaving = true;
}

/** The parsed JSON answer of "/api/" + path, or null for any failure. A 401 ends the session. */
export async function cloudFilesRequest(path: string, init: RequestInit = {}): Promise<unknown> {
  if (signedOutInShell()) return null;
  try {
    const response = await apiFetch(`/api/${path}`, pageLeaving ? { ...init, keepalive: true } : init);
    if (response.status === 401) {
      markSessionLost();
      return null;
    }
    if (!response.ok) return null;
    return await response.json().catch(() => null);
  } catch {
    return null;
  }
}

export async function fetchCloudFile(path: string): Promise<CloudFile | null> {
  const answer = await cloudFilesRequest(`files?path=${encodeURIComponent(path)}`);
  const content = (answer as { content?: unknown } | null)?.content;
  return typeof content === 'string' ? { content } : null;
}

/** Answers when the service has answered; the answer itself is not used. */
export async function putCloudFile(path: string, content: string, language: string): Promise<void> {
  const body: CloudFileWrite = { path, content, language };
  await cloudFilesRequest('files', {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
}

const cloudSaves = createWriteQueue();

/**
 * Queues the cloud save of a path's whole text. A save still waiting when `stillWanted` says no
 * (the path was closed, deleted or renamed) is dropped, so it cannot bring the file back.
 */
export function queueCloudSave(path: string, text: string, language: string, stillWanted: () => boolean): void {
  cloudSaves.enqueue(path, () => (stillWanted() ? putCloudFile(path, text, language) : null));
}

/** Answers once every cloud save queued so far has been answered or dropped. */
export function cloudSavesSettled(): Promise<void> {
  return cloudSaves.settled();
}
