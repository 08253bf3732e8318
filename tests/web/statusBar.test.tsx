import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { GitHubState } from '../../web/account/github';
import type { LanguageId } from '../../web/editor/languages';
import type { GitStatus } from '../../web/vcs/git';
import { freshApp, mount, step, unmount, type Store } from './freshApp';

let store: Store;
let github: typeof import('../../web/account/github');
let picker: typeof import('../../web/shell/LanguagePicker');
let host: HTMLElement;

beforeEach(async () => {
  const app = await freshApp(async () => ({
    bar: await import('../../web/shell/StatusBar'),
    github: await import('../../web/account/github'),
    picker: await import('../../web/shell/LanguagePicker'),
  }));
  ({ store, github, picker } = app);
  host = await mount(<app.bar.StatusBar />);
});

afterEach(() => unmount());

const items = () => [...host.querySelector('.tv-status')!.children].map((child) => child.textContent);
const trigger = () => host.querySelector<HTMLElement>('[title="Select language mode"]')!;
const popup = () => host.querySelector('[role="dialog"]');
const rows = () => [...host.querySelectorAll('[role="option"]')].map((row) => row.textContent);
const row = (label: string) => [...host.querySelectorAll<HTMLElement>('[role="option"]')].find((r) => r.firstChild?.textContent === label)!;
const autoSwitch = () => host.querySelector<HTMLElement>('[role="switch"]')!;
const search = (query: string) =>
  step(() => {
    const input = host.querySelector<HTMLInputElement>('input')!;
    input.value = query;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });

describe('status bar', () => {
  it('shows the sample branch, the storage target, the first caret and the language', () => {
    expect(items()).toEqual(['⎇main ↑2', '0 ✕ 0 ⚠', '', 'Tovren DB', 'Ln 9, Col 28', 'TS · auto']);
  });

  it.each<[string, GitStatus, string]>([
    ['behind only', { branch: 'dev', ahead: 0, behind: 3, files: [] }, '⎇dev ↓3'],
    ['both ways', { branch: 'feature/x', ahead: 1, behind: 4, files: [] }, '⎇feature/x ↑1 ↓4'],
    ['level with its upstream', { branch: 'main', ahead: 0, behind: 0, files: [] }, '⎇main'],
  ])('reads the branch from the git status: %s', async (_name, status, text) => {
    await step(() => (store.gitStatus.value = status));
    expect(items()[0]).toBe(text);
  });

  it.each<[string, GitHubState, string[]]>([
    ['disconnected', { connected: false }, ['Tovren DB']],
    ['connected without a repository', { connected: true, login: 'ada' }, ['Tovren DB']],
    ['connected to a repository', { connected: true, repo: { owner: 'ada', name: 'notes', branch: 'main' } }, ['Tovren DB', 'GitHub']],
  ])('storage targets when %s', async (_name, state, targets) => {
    await step(() => (github.githubState.value = state));
    expect([...host.querySelectorAll('.tv-target')].map((t) => t.textContent)).toEqual(targets);
  });

  it('follows the caret', async () => {
    await step(() => (store.cursorPosition.value = { ln: 120, col: 3 }));
    expect(items()[4]).toBe('Ln 120, Col 3');
  });
});

describe('language picker', () => {
  it.each<[string, string[]]>([
    ['ja', ['JS', 'Java']],
    ['C#', ['C#']],
    ['cpp', ['C++']],
    ['SH', ['C#', 'Shell']],
    [' ts', []],
  ])('the query %j lists %j', (query, labels) => {
    expect(picker.filterLanguages(query).map((l) => l.label)).toEqual(labels);
  });

  it('pins a chosen language and returns to detection when the detected one is chosen', async () => {
    await step(() => trigger().click());
    expect(document.activeElement).toBe(host.querySelector('input'));
    expect(rows()).toHaveLength(22);
    expect(row('TS').textContent).toBe('TSDETECTED');
    await step(() => row('Py').click());
    expect([trigger().textContent, popup()]).toEqual(['Py · manual', null]);
    expect(store.manualLanguage.value).toBe('python');

    await step(() => trigger().click());
    await step(() => row('TS').click());
    expect(trigger().textContent).toBe('TS · auto');
    expect(store.manualLanguage.value).toBeNull();
  });

  it('starts with an empty query each time it opens', async () => {
    await step(() => trigger().click());
    await search('ja');
    expect(rows()).toEqual(['JS', 'Java']);
    await step(() => row('Java').click());
    await step(() => trigger().click());
    expect(host.querySelector('input')!.value).toBe('');
    expect(rows()).toHaveLength(22);
  });

  it.each<[string, LanguageId | null, LanguageId | null, string]>([
    ['auto mode pins the detected language', null, 'typescript', 'TS · manual'],
    ['manual mode returns to detection', 'rust', null, 'TS · auto'],
  ])('the auto-detect switch in %s and leaves the popup open', async (_name, before, after, label) => {
    await step(() => (store.manualLanguage.value = before));
    await step(() => trigger().click());
    await step(() => autoSwitch().click());
    expect(store.manualLanguage.value).toBe(after);
    expect(trigger().textContent).toBe(label);
    expect(autoSwitch().getAttribute('aria-checked')).toBe(String(after === null));
    expect(popup()).not.toBeNull();
  });

  it('stays open on Escape and on clicks elsewhere, and closes through its trigger', async () => {
    await step(() => trigger().click());
    await step(() => {
      host.querySelector('input')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      document.body.click();
    });
    expect(popup()).not.toBeNull();
    await step(() => trigger().click());
    expect(popup()).toBeNull();
  });
});
