// Client of the service's GitHub operations (the service, not this program, talks to GitHub) and
// owner of the GitHub state that the chrome reads. No operation throws.
import { signal } from '@preact/signals';
import { isWeb } from '../shell/platform';
import { cloudSavesSettled } from './cloudFiles';
import { noteHeldTexts, reloadPulledFiles } from './pulledFiles';
import { apiFetch, isJsonObject, jsonRequest, markSessionLost, signedOutInShell } from './service';

export interface GitHubRepoRef {
  owner: string;
  name: string;
  branch: string;
}

export interface GitHubState {
  connected: boolean;
  login?: string;
  repo?: GitHubRepoRef;
  lastSynced?: number;
}

export interface GitHubRepo {
  fullName: string;
  owner: string;
  name: string;
  defaultBranch: string;
  private: boolean;
}

/** The answer of a GitHub operation that changes something. */
export interface GitHubResult {
  ok: boolean;
  repo?: GitHubRepoRef;
  commit?: string;
  count?: number;
  error?: string;
}

export const GITHUB_DISCONNECTED = 'github disconnected';

const disconnected = (): GitHubState => ({ connected: false });

export const githubState = signal<GitHubState>(disconnected());

/** Connected with a repository chosen. */
export function githubReady(): boolean {
  const state = githubState.value;
  return state.connected === true && state.repo != null;
}

interface GitHubAnswer {
  status: number;
  data: unknown;
}

/**
 * Sends "/api/github/" + op. A 401 ends the session unless its body says that only the GitHub
 * connection is gone.
 */
async function githubRequest(op: string, init: RequestInit = {}): Promise<GitHubAnswer> {
  if (signedOutInShell()) return { status: 0, data: null };
  let response: Response;
  try {
    response = await apiFetch(`/api/github/${op}`, init);
  } catch {
    return { status: 0, data: null };
  }
  const data: unknown = await response.json().catch(() => null);
  if (response.status === 401) {
    const githubOnly = isJsonObject(data) && (data.error === GITHUB_DISCONNECTED || data.connected === false);
    if (!githubOnly) markSessionLost();
  }
  return { status: response.status, data };
}

export async function fetchGitHubStatus(): Promise<GitHubState> {
  const { data } = await githubRequest('status');
  return isJsonObject(data) && typeof data.connected === 'boolean' ? (data as unknown as GitHubState) : disconnected();
}

export async function refreshGitHubStatus(): Promise<void> {
  githubState.value = await fetchGitHubStatus();
}

/** On the web the service authorises with GitHub and comes back to the app; the shells have no way back yet. */
export function connectGitHub(): void {
  if (isWeb) window.location.assign('/api/github/connect');
}

export async function listGitHubRepos(): Promise<GitHubRepo[]> {
  const { status, data } = await githubRequest('repos');
  if (status === 401) {
    githubState.value = disconnected();
    return [];
  }
  return isJsonObject(data) && Array.isArray(data.repos) ? (data.repos as GitHubRepo[]) : [];
}

/** The common ending of the four changes; `field` is what a success carries. */
async function githubChange(
  op: string,
  init: RequestInit,
  field: 'repo' | 'commit' | 'count',
  failure: string,
): Promise<GitHubResult> {
  const { status, data } = await githubRequest(op, init);
  if (status === 401) {
    githubState.value = disconnected();
    return { ok: false, error: GITHUB_DISCONNECTED };
  }
  if (isJsonObject(data) && data.ok === true) {
    await refreshGitHubStatus();
    return { ok: true, [field]: data[field] };
  }
  const error = isJsonObject(data) && typeof data.error === 'string' ? data.error : failure;
  return field === 'count' ? { ok: false, count: 0, error } : { ok: false, error };
}

export function setGitHubRepo(owner: string, name: string, branch: string): Promise<GitHubResult> {
  return githubChange('repo', jsonRequest('POST', { owner, name, branch }), 'repo', 'Could not set repo');
}

export function createGitHubRepo(name: string, options?: { private?: boolean }): Promise<GitHubResult> {
  const body = { name, private: options?.private ?? true };
  return githubChange('create-repo', jsonRequest('POST', body), 'repo', 'Could not create repo');
}

/** Pushes only once the cloud saves started before it have been answered, so the push carries them. */
export async function pushToGitHub(): Promise<GitHubResult> {
  await cloudSavesSettled();
  return githubChange('push', { method: 'POST' }, 'commit', 'Push failed');
}

/**
 * Asks nothing: its callers ask, and their yes covers the texts of this moment. After a pull, the
 * files this page holds take the pulled text, so their next save cannot send the old text back.
 */
export async function pullFromGitHub(): Promise<GitHubResult> {
  const noted = noteHeldTexts();
  await cloudSavesSettled();
  const result = await githubChange('pull', { method: 'POST' }, 'count', 'Pull failed');
  if (result.ok) await reloadPulledFiles(noted);
  return result;
}

/** The state is reset whatever the service answers, even when it cannot be reached. */
export async function disconnectGitHub(): Promise<void> {
  await githubRequest('disconnect', { method: 'POST' });
  githubState.value = disconnected();
}
