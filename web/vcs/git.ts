// The store's git members. Status requests go through the shell's git commands
// once the git bridge is built; until then every refresh answers "no git".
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

export interface GitCapabilities {
  git: boolean;
}

export const repoRoot = signal<string | null>(null);
export const gitStatus = signal<GitStatus | null>(null);
export const selectedGitFile = signal<string | null>(null);

/** Both shells can reach git through the script bridge; the web build never can. */
export function gitCapabilities(): GitCapabilities {
  return { git: !isWeb };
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

export async function refreshGitStatus(): Promise<void> {
  gitStatus.value = null;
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
