// The git bridge: the interface's only road to the shell's git commands, and the
// store's git members. Every wrapper answers a plain value and never throws.
import { signal } from '@preact/signals';
import type { FolderListing } from '../shell/files';
import { isWeb } from '../shell/platform';

export interface GitFileStatus {
  path: string;
  status: 'M' | 'A' | 'D' | 'R' | '?';
  staged: boolean;
  added: number;
  removed: number;
}

export interface GitStatus {
  branch: string;
  ahead: number;
  behind: number;
  files: GitFileStatus[];
}

export interface FileDiff {
  path: string;
  head: string;
  working: string;
  /** The file is on disk, but its text could not be read (refused, or not UTF-8): `working` is empty. */
  unreadable: boolean;
}

export interface GitResult {
  ok: boolean;
  hash?: string;
  error?: string;
}

export interface GitCapabilities {
  git: boolean;
}

type Invoke = (cmd: string, args: Record<string, string>) => Promise<unknown>;

export const repoRoot = signal<string | null>(null);
export const gitStatus = signal<GitStatus | null>(null);
export const selectedGitFile = signal<string | null>(null);

/** Both shells can reach git through the script bridge; the web build never can. */
export function gitCapabilities(): GitCapabilities {
  return { git: !isWeb };
}

let heldInvoke: Invoke | null = null;

/** The shell's `invoke`, loaded on the first git request; a failed load is retried by the next one. */
export async function loadBridgeInvoke(): Promise<Invoke | null> {
  if (!gitCapabilities().git) return null;
  if (heldInvoke) return heldInvoke;
  try {
    const core = await import('../bridge/core');
    heldInvoke = core.invoke;
    return heldInvoke;
  } catch {
    return null;
  }
}

async function read<T>(cmd: string, args: Record<string, string>): Promise<T | null> {
  const call = await loadBridgeInvoke();
  if (!call) return null;
  try {
    return ((await call(cmd, args)) as T | null | undefined) ?? null;
  } catch {
    return null;
  }
}

/** The text of a rejection: an error's message, anything else as text (the shell rejects with strings). */
function rejectionText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

async function write(cmd: string, args: Record<string, string>, noAnswer: string): Promise<GitResult> {
  const call = await loadBridgeInvoke();
  if (!call) return { ok: false, error: 'git unavailable' };
  try {
    return ((await call(cmd, args)) as GitResult | null | undefined) ?? { ok: false, error: noAnswer };
  } catch (reason) {
    return { ok: false, error: rejectionText(reason) };
  }
}

export function fetchGitStatus(repo: string): Promise<GitStatus | null> {
  return read<GitStatus>('git_status', { repo });
}

export function gitDiffFile(repo: string, path: string): Promise<FileDiff | null> {
  return read<FileDiff>('git_diff_file', { repo, path });
}

export function gitCommit(repo: string, message: string): Promise<GitResult> {
  return write('git_commit', { repo, message }, 'git commit failed');
}

export function gitPush(repo: string): Promise<GitResult> {
  return write('git_push', { repo }, 'git push failed');
}

/** The opened folder's own path, taken from the first entry that has a parent folder. */
export function repoRootOf(listing: FolderListing | null): string | null {
  if (!listing) return null;
  for (const entry of listing.entries) {
    const cut = Math.max(entry.path.lastIndexOf('/'), entry.path.lastIndexOf('\\'));
    if (cut > 0) return entry.path.slice(0, cut);
  }
  return null;
}

/**
 * Asks git for the status of the repository folder. An answer lands only while that folder is
 * still the repository folder, so a slow answer never shows another folder's status.
 */
export async function refreshGitStatus(): Promise<void> {
  const repo = repoRoot.value;
  if (!gitCapabilities().git || !repo) {
    gitStatus.value = null;
    return;
  }
  const answer = await fetchGitStatus(repo);
  if (repoRoot.value !== repo) return;
  gitStatus.value = answer;
  const selected = selectedGitFile.value;
  if (answer && selected !== null && !answer.files.some((file) => file.path === selected)) {
    selectedGitFile.value = null;
  }
}

/** The git side of opening a folder: a new repository folder and a fresh status. */
export function openRepository(listing: FolderListing): void {
  repoRoot.value = gitCapabilities().git ? repoRootOf(listing) : null;
  selectedGitFile.value = null;
  gitStatus.value = null;
  void refreshGitStatus();
}

/** The git side of closing the folder. */
export function closeRepository(): void {
  repoRoot.value = null;
  gitStatus.value = null;
  selectedGitFile.value = null;
}
