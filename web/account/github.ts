// The GitHub state that the chrome reads. The service's GitHub client is not part of the build
// yet, so the state stays disconnected.
import { signal } from '@preact/signals';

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

export const githubState = signal<GitHubState>({ connected: false });

/** Connected with a repository chosen. */
export function githubReady(): boolean {
  const state = githubState.value;
  return state.connected === true && state.repo != null;
}

export async function refreshGitHubStatus(): Promise<void> {
  githubState.value = { connected: false };
}

/** The answer of a GitHub operation that changes something. */
export interface GitHubResult {
  ok: boolean;
  commit?: string;
  count?: number;
  error?: string;
}

/** Placeholder until the service's GitHub client lands: nothing is pushed. */
export async function pushToGitHub(): Promise<GitHubResult> {
  return { ok: false, error: 'Push failed' };
}

/** Placeholder until the service's GitHub client lands: nothing is pulled. */
export async function pullFromGitHub(): Promise<GitHubResult> {
  return { ok: false, count: 0, error: 'Pull failed' };
}
