// The thin bar under the editor: repository branch, where saves go, the caret and the language.
import { computed } from '@preact/signals';
import { githubReady } from '../account/github';
import { CheckIcon } from './icons';
import { LanguagePicker } from './LanguagePicker';
import { coarsePointer } from './platform';
import { cursorPosition, gitStatus } from './store';
import './statusBar.css';

/** What the bar shows until a repository answers: the sample project's branch. */
const SAMPLE_BRANCH = { branch: 'main', ahead: 2, behind: 0 };

export function BranchIndicator() {
  const { branch, ahead, behind } = gitStatus.value ?? SAMPLE_BRANCH;
  return (
    <span class="tv-status-item tv-branch">
      <span class="tv-accent">⎇</span>
      <span>
        {branch}
        {ahead > 0 && ` ↑${ahead}`}
        {behind > 0 && ` ↓${behind}`}
      </span>
    </span>
  );
}

export function StorageTargets() {
  const targets = githubReady() ? ['Tovren DB', 'GitHub'] : ['Tovren DB'];
  return (
    <>
      {targets.map((label) => (
        <span key={label} class="tv-status-item tv-target">
          <CheckIcon size={12} class="tv-accent" />
          {label}
        </span>
      ))}
    </>
  );
}

// Passed as a signal, the caret's text is written into its text node on every caret move without
// the bar rendering again.
const caretText = computed(() => {
  const { ln, col } = cursorPosition.value;
  return `Ln ${ln}, Col ${col}`;
});

export function StatusBar() {
  return (
    <footer class={`tv-status mono${coarsePointer ? ' tv-coarse' : ''}`}>
      <BranchIndicator />
      <span>0 ✕ 0 ⚠</span>
      <span class="tv-status-gap" />
      <StorageTargets />
      <span class="tv-caret">{caretText}</span>
      <LanguagePicker />
    </footer>
  );
}
