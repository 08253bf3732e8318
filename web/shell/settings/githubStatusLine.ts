// The status line of the GitHub card in the settings drawer.
import type { GitHubState } from '../../account/github';

export function githubStatusLine(state: GitHubState): { text: string; connected: boolean } {
  if (!state.connected) return { text: 'Not connected', connected: false };
  if (state.repo) return { text: `${state.repo.owner}/${state.repo.name}`, connected: true };
  if (state.login) return { text: `@${state.login} · choose a repo`, connected: true };
  return { text: 'connected', connected: true };
}
