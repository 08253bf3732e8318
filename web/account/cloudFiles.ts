// Client of the hosted service's file store: the cloud copy of every file the editor saves.
import { signal } from '@preact/signals';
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

/** Set while the page is going away: requests must then outlive it. */
let pageLeaving = false;

/** The answer of "/api/" + path, or null when there is none. A 401 ends the session and counts as none. */
async function cloudFilesResponse(path: string, init: RequestInit): Promise<Response | null> {
  if (signedOutInShell()) return null;
  try {
    const response = await apiFetch(`/api/${path}`, pageLeaving ? { ...init, keepalive: true } : init);
    if (response.status === 401) {
      markSessionLost();
      return null;
    }
    return response;
  } catch {
    return null;
  }
}

/** The parsed JSON answer of "/api/" + path, or null for any failure. A 401 ends the session. */
export async function cloudFilesRequest(path: string, init: RequestInit = {}): Promise<unknown> {
  const response = await cloudFilesResponse(path, init);
  if (!response?.ok) return null;
  return response.json().catch(() => null);
}

export async function fetchCloudFile(path: string): Promise<CloudFile | null> {
  const answer = await cloudFilesRequest(`files?path=${encodeURIComponent(path)}`);
  const content = (answer as { content?: unknown } | null)?.content;
  return typeof content === 'string' ? { content } : null;
}

/** True when the service took the text; anything else, no answer included, is false. */
export async function putCloudFile(path: string, content: string, language: string): Promise<boolean> {
  const body: CloudFileWrite = { path, content, language };
  const response = await cloudFilesResponse('files', {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  return response?.ok === true;
}

/**
 * Whether the newest cloud save that has been answered failed, so the Sync panel never calls a
 * text synced that only this device holds. A save still under way leaves the last outcome shown.
 */
export const cloudSaveFailed = signal(false);

let savesSent = 0;
let newestAnswered = 0;

async function sendCloudSave(path: string, text: string, language: string): Promise<void> {
  savesSent += 1;
  const order = savesSent;
  const taken = await putCloudFile(path, text, language);
  // An older save answering late says nothing about the newer one.
  if (order < newestAnswered) return;
  newestAnswered = order;
  cloudSaveFailed.value = !taken;
}

const cloudSaves = createWriteQueue();

/**
 * Queues the cloud save of a path's whole text. A save still waiting when `stillWanted` says no
 * (the path was closed, deleted or renamed) is dropped, so it cannot bring the file back.
 */
export function queueCloudSave(path: string, text: string, language: string, stillWanted: () => boolean): void {
  cloudSaves.enqueue(path, () => (stillWanted() ? sendCloudSave(path, text, language) : null));
}

/** The page is going away (true), or came back from the browser's page cache (false). */
export function markPageLeaving(leaving: boolean): void {
  pageLeaving = leaving;
}

/**
 * Sends the saves waiting behind one under way at once, for a page that is going away: it would
 * not be there to send them when the earlier ones answer.
 */
export function sendWaitingCloudSaves(): void {
  cloudSaves.startWaiting();
}

/** Answers once every cloud save queued so far has been answered or dropped. */
export function cloudSavesSettled(): Promise<void> {
  return cloudSaves.settled();
}
