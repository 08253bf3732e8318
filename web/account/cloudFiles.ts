// Client of the hosted service's file store: the cloud copy of every file the editor saves.
import { computed, signal } from '@preact/signals';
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

/** The paths whose newest answered cloud save failed, and the order of that save for each path. */
const failedPaths = signal<ReadonlySet<string>>(new Set());
const newestAnswered = new Map<string, number>();

/**
 * Whether the newest answered cloud save of any path the workspace holds failed, so the Sync
 * panel never calls a text synced that only this device holds. A save still under way leaves
 * its path's last outcome shown.
 */
export const cloudSaveFailed = computed(() => failedPaths.value.size > 0);

function setFailed(path: string, failed: boolean): void {
  if (failedPaths.value.has(path) === failed) return;
  const next = new Set(failedPaths.value);
  if (failed) next.add(path);
  else next.delete(path);
  failedPaths.value = next;
}

let savesSent = 0;

async function sendCloudSave(path: string, text: string, language: string, stillWanted: () => boolean): Promise<void> {
  savesSent += 1;
  const order = savesSent;
  const taken = await putCloudFile(path, text, language);
  // An older save answering late says nothing about the newer one, and a path that its file gave
  // up meanwhile has no outcome to show: another file may hold it now.
  if (order < (newestAnswered.get(path) ?? 0) || !stillWanted()) return;
  newestAnswered.set(path, order);
  setFailed(path, !taken);
}

/** The workspace let go of the path (closed or deleted): its saves' outcome goes with it. */
export function forgetCloudSaveOutcome(path: string): void {
  newestAnswered.delete(path);
  setFailed(path, false);
}

/** The path was renamed: its saves' outcome is the new path's. */
export function moveCloudSaveOutcome(oldPath: string, newPath: string): void {
  const order = newestAnswered.get(oldPath);
  const failed = failedPaths.value.has(oldPath);
  forgetCloudSaveOutcome(oldPath);
  if (order === undefined) return;
  newestAnswered.set(newPath, order);
  setFailed(newPath, failed);
}

const cloudSaves = createWriteQueue<string>();

/**
 * Queues the cloud save of a path's whole text. A save still waiting when `stillWanted` says no
 * (its file closed, deleted or renamed the path, or another file took it) is dropped, so it can
 * neither bring the file back nor give its text to another file.
 */
export function queueCloudSave(path: string, text: string, language: string, stillWanted: () => boolean): void {
  cloudSaves.enqueue(path, () => (stillWanted() ? sendCloudSave(path, text, language, stillWanted) : null));
}

/** Whether a cloud save of the path waits behind one under way. */
export function cloudSaveWaiting(path: string): boolean {
  return cloudSaves.isWaiting(path);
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
