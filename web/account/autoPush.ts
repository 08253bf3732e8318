// The push to GitHub that follows saves once they have been quiet for a while: one timer for
// every file, for the life of the page.
import { autoSync } from '../shell/store';
import { githubReady, pushToGitHub } from './github';

export const AUTO_PUSH_DELAY_MS = 4000;

let timer: ReturnType<typeof setTimeout> | undefined;

export function scheduleAutoPush(): void {
  if (!autoSync.peek() || !githubReady()) return;
  clearTimeout(timer);
  timer = setTimeout(() => {
    timer = undefined;
    // Its result is dropped: the Sync panel reports only the pushes it starts.
    void pushToGitHub();
  }, AUTO_PUSH_DELAY_MS);
}
