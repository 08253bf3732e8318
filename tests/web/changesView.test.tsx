// The Changes view on a stubbed shell: which rows it lists, which pair it shows when answers come
// out of order, hunk navigation, the layouts, the commit box, and the local-history rows.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileDiff, GitResult, GitStatus } from '../../web/vcs/git';
import type { VersionSnapshot } from '../../web/vcs/localStore';
import { installFakeShell } from './fakeShell';
import { mount, step, unmount, type Store } from './freshApp';
import { MemoryStorage } from './memoryStorage';

const platform = vi.hoisted(() => ({ web: false }));
vi.mock('../../web/shell/platform', () => ({
  get isWeb() {
    return platform.web;
  },
  get isDesktopShell() {
    return !platform.web;
  },
  isMobileShell: false,
  coarsePointer: false,
}));

const REPO = '/home/u/proj';

interface Pending {
  path: string;
  answer: (pair: FileDiff | null) => void;
}

let store: Store;
let host: HTMLElement;
let pending: Pending[];
let status: GitStatus;
let commitAnswer: GitResult;
let pushAnswer: GitResult;
let calls: string[];

function file(path: string, letter: 'M' | 'A' | 'D' | 'R' | '?', added: number, removed: number, staged = false) {
  return { path, status: letter, staged, added, removed };
}

async function show() {
  store = await import('../../web/shell/store');
  const { default: DiffView } = await import('../../web/vcs/Diff');
  host = await mount(<DiffView />);
}

/**
 * Lets the stubbed shell's answers land until the condition holds; fails loudly when it never
 * does. Counted in time, not turns: on a busy machine the bridge's first load takes many.
 */
async function until(condition: () => boolean, what: string) {
  const end = Date.now() + 10_000;
  while (!condition() && Date.now() < end) await step(() => new Promise((resolve) => setTimeout(resolve, 0)));
  if (!condition()) throw new Error(`timed out waiting for ${what}`);
}

async function openRepo(selected?: string) {
  store = await import('../../web/shell/store');
  store.repoRoot.value = REPO;
  if (selected) store.selectedGitFile.value = selected;
  await show();
  await until(() => text('.tv-changes-title')?.startsWith('SOURCE CONTROL') === true, 'the git status');
  await until(() => status.files.length === 0 || pending.length > 0, 'the first diff request');
}

/** Lets every answer already given travel through the bridge's promise chain. */
const drain = () => step(() => new Promise((resolve) => setTimeout(resolve, 0)));

/** Answers the oldest pending diff of the path. */
async function answer(path: string, head: string, working: string, unreadable = false) {
  const index = pending.findIndex((p) => p.path === path);
  const [call] = pending.splice(index, 1);
  call.answer({ path, head, working, unreadable });
  await drain();
}

const text = (selector: string) => host.querySelector(selector)?.textContent ?? null;
const all = (selector: string) => [...host.querySelectorAll<HTMLElement>(selector)];
const rowLabels = () => all('.tv-change-row').map((row) => row.textContent);
const click = (element: Element) => step(() => (element as HTMLElement).click());
const button = (label: string) => all('button').find((b) => b.textContent === label) as HTMLButtonElement;
/** The new side of each row (in the split layout, the right cell). */
const shownLines = () => all('.tv-diff-row').map((row) => [...row.querySelectorAll('.tv-diff-text')].pop()?.textContent);
const typeMessage = (value: string) =>
  step(() => {
    const input = host.querySelector<HTMLInputElement>('.tv-commit-message')!;
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
const pressEnter = () =>
  step(() => {
    const input = host.querySelector<HTMLInputElement>('.tv-commit-message')!;
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  });

beforeEach(() => {
  vi.stubGlobal('localStorage', new MemoryStorage());
  vi.resetModules();
  platform.web = false;
  pending = [];
  calls = [];
  status = {
    branch: 'main',
    ahead: 1,
    behind: 0,
    files: [file('src/app.ts', 'M', 2, 1, true), file('docs\\guide.md', 'A', 3, 0), file('old.txt', 'D', 0, 4), file('notes', '?', 1, 0)],
  };
  commitAnswer = { ok: true, hash: 'abc1234' };
  pushAnswer = { ok: true };
  installFakeShell(async (cmd, args) => {
    calls.push(cmd);
    if (cmd === 'git_status') return status;
    if (cmd === 'git_diff_file') return new Promise((resolve) => pending.push({ path: String(args.path), answer: resolve }));
    if (cmd === 'git_commit') return commitAnswer;
    if (cmd === 'git_push') return pushAnswer;
    return null;
  });
});

afterEach(async () => {
  await unmount();
  delete window.__TOVREN_INTERNALS__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('git mode', () => {
  it('lists git\'s files with labels, letters and counts, and selects the first by itself', async () => {
    await openRepo();
    expect(text('.tv-changes-title')).toBe('SOURCE CONTROL+6 −5');
    expect(text('.tv-changes-branch')).toBe('⎇ main ↑1');
    expect(text('.tv-changes-count')).toBe('CHANGES · 4');
    expect(rowLabels()).toEqual(['app.ts●M+2−1', 'guide.mdA+3', 'old.txtD−4', 'notes?+1']);
    expect(all('.tv-change-label').map((l) => l.title)).toEqual(['src/app.ts', 'docs\\guide.md', 'old.txt', 'notes']);
    expect(all('.tv-change-status').map((s) => s.style.color)).toEqual(['#d9a13b', 'var(--add)', 'var(--del)', 'var(--dim)']);
    expect(all('.tv-change-selected').map((r) => r.textContent)).toEqual(['app.ts●M+2−1']);
    expect(text('.tv-diff-footer')).toBe('⎇ main ↑14 files changed+6 −5⎇ Real git');
    expect(pending.map((p) => p.path)).toEqual(['src/app.ts']);
    await answer('src/app.ts', 'a\nb\n', 'a\nc\nd\n');
    // The header keeps git's counts, not the rows'.
    expect(text('.tv-diff-header .tv-totals')).toBe('+2 −1');
    expect(text('.tv-diff-labels')).toBe('● HEAD · committed● Working Tree · on disk');
  });

  it('shows the pair of the last selection when answers come out of order, and drops answers after unmount', async () => {
    await openRepo();
    await click(all('.tv-change-row')[1]);
    await click(all('.tv-change-row')[3]);
    expect(store.selectedGitFile.value).toBe('notes');
    await answer('notes', '', 'fresh\n');
    await answer('docs\\guide.md', '', 'guide\n');
    await answer('src/app.ts', '', 'app\n');
    expect(shownLines()).toEqual(['fresh', '']);
    expect(text('.tv-diff-file')).toBe('notes');

    await click(all('.tv-change-row')[2]);
    const errors = vi.spyOn(console, 'error');
    await unmount();
    await answer('old.txt', 'gone\n', '');
    expect(errors).not.toHaveBeenCalled();
  });

  it('keeps a selection that names no row and shows the first row', async () => {
    await openRepo('gone.ts');
    // The status refresh clears a selection git no longer reports; set it again after it.
    await step(() => (store.selectedGitFile.value = 'gone.ts'));
    expect(all('.tv-change-selected .tv-change-label').map((l) => l.textContent)).toEqual(['app.ts']);
    expect(store.selectedGitFile.value).toBe('gone.ts');
  });

  it('navigates three hunks, wrapping both ways, and scrolls to the hunk; another file starts again at 1', async () => {
    const scrolled: string[] = [];
    vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(function (this: HTMLElement, options) {
      expect(options).toEqual({ block: 'center', behavior: 'smooth' });
      scrolled.push(this.getAttribute('data-hunk-row')!);
    });
    await openRepo();
    await answer('src/app.ts', 'a\nb\nc\nd\ne\nf\ng\n', 'a\nB\nc\nd\nE\nf\ng\nh\n');
    // Single letters do not pair: hunks at rows 1 (b, B), 5 (e, E) and 9 (the added h).
    expect(text('.tv-hunk-position')).toBe('1 / 3');
    await click(button('‹'));
    expect(text('.tv-hunk-position')).toBe('3 / 3');
    await click(button('›'));
    expect(text('.tv-hunk-position')).toBe('1 / 3');
    await click(button('›'));
    expect(scrolled).toEqual(['9', '1', '5']);
    await click(all('.tv-change-row')[1]);
    expect(text('.tv-hunk-position')).toBe('1 / 3');
    expect(scrolled).toHaveLength(3);
  });

  it('keeps the position within the hunks when a refresh changes them, without scrolling', async () => {
    const scrolled = vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(() => undefined);
    const git = await import('../../web/vcs/git');
    await openRepo();
    await answer('src/app.ts', 'a\nb\nc\nd\ne\nf\ng\n', 'a\nB\nc\nd\nE\nf\ng\nh\n');
    await click(button('‹'));
    expect(text('.tv-hunk-position')).toBe('3 / 3');
    const moves = scrolled.mock.calls.length;
    // Each refresh answers a new status, so the pair is asked for again.
    const refresh = async (head: string, working: string) => {
      status = { ...status };
      await step(() => git.refreshGitStatus());
      await until(() => pending.length > 0, 'the diff after the refresh');
      await answer('src/app.ts', head, working);
    };
    for (const [head, working, shown] of [
      ['a\nb\nc\nd\n', 'a\nB\nc\nD\n', '2 / 2'],
      ['a\nb\nc\nd\n', 'A\nb\nc\nD\n', '2 / 2'],
      ['a\n', 'a\n', '0 / 0'],
      ['a\nb\nc\n', 'A\nb\nC\n', '1 / 2'],
    ]) {
      await refresh(head, working);
      expect(text('.tv-hunk-position')).toBe(shown);
    }
    expect(scrolled).toHaveBeenCalledTimes(moves);
  });

  it('keeps an element for every row of a long file, drawing the rows only near the visible part', async () => {
    // A stand-in for the browser's visibility watch: the test says which blocks came near.
    const watches: { report: (targets: Element[]) => void; watched: Element[] }[] = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        watched: Element[] = [];
        constructor(callback: (entries: { target: Element; isIntersecting: boolean }[]) => void) {
          watches.push({ report: (targets) => callback(targets.map((target) => ({ target, isIntersecting: true }))), watched: this.watched });
        }
        observe(target: Element) {
          this.watched.push(target);
        }
        disconnect() {}
      },
    );
    const scrolled: string[] = [];
    vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(function (this: HTMLElement) {
      scrolled.push(this.getAttribute('data-hunk-row')!);
    });
    await openRepo();
    const head = Array.from({ length: 500 }, (_, i) => `line ${i}`);
    const working = head.map((line, i) => (i === 420 ? 'changed words here' : line));
    await answer('src/app.ts', head.join('\n'), working.join('\n'));
    const drawnRows = () => all('[data-hunk-row]').filter((row) => !row.classList.contains('tv-diff-pending')).length;
    expect(all('[data-hunk-row]')).toHaveLength(501);
    expect(drawnRows()).toBe(100);
    // The navigator reaches a row that is not drawn yet.
    expect(host.querySelector('[data-hunk-row="420"]')?.classList.contains('tv-diff-pending')).toBe(true);
    await click(button('›'));
    expect(scrolled).toEqual(['420']);
    const watch = watches.at(-1)!;
    await step(() => watch.report([watch.watched[8]]));
    expect(drawnRows()).toBe(150);
    expect(host.querySelector('[data-hunk-row="420"] .tv-diff-old')?.textContent).toBe('421−line 420');
  });

  it('draws a changed row on one line side by side and on two inline; narrow forces inline', async () => {
    await openRepo();
    await answer('src/app.ts', 'let a = 1;\nkeep\n', 'let a = 2;\nkeep\n');
    const firstRow = () => host.querySelector('[data-hunk-row="0"]')!;
    expect(firstRow().querySelectorAll('.tv-diff-line')).toHaveLength(2);
    expect(firstRow().querySelector('.tv-diff-split')).not.toBeNull();
    expect([...firstRow().querySelectorAll('.tv-diff-strong')].map((s) => s.textContent)).toEqual(['1', '2']);
    await click(button('Inline'));
    expect(store.diffLayout.value).toBe('inline');
    expect(firstRow().querySelector('.tv-diff-split')).toBeNull();
    expect([...firstRow().querySelectorAll('.tv-diff-line')].map((l) => l.textContent)).toEqual(['1−let a = 1;', '1+let a = 2;']);
    expect(text('.tv-diff-labels')).toBe('● HEAD · committed → ● Working Tree · on disk');

    await click(button('Side-by-side'));
    await step(() => (store.narrow.value = true));
    expect(host.querySelector('.tv-segments')).toBeNull();
    expect(firstRow().querySelector('.tv-diff-split')).toBeNull();
    expect(store.diffLayout.value).toBe('split');
  });

  it('a null diff keeps the file selected with no rows, "0 / 0" and git\'s counts', async () => {
    await openRepo();
    pending.shift()!.answer(null);
    await drain();
    expect(text('.tv-diff-file')).toBe('app.ts');
    expect(all('.tv-diff-row')).toHaveLength(0);
    expect(text('.tv-hunk-position')).toBe('0 / 0');
    expect(text('.tv-diff-header .tv-totals')).toBe('+2 −1');
  });

  it('says so in place of any row when a file\'s text on disk cannot be read, busy until each pair is in', async () => {
    await openRepo();
    const busy = () => host.querySelector('.tv-diff-rows')!.getAttribute('aria-busy');
    expect(busy()).toBe('true');
    await answer('src/app.ts', 'a\nb\n', '', true);
    expect(busy()).toBe('false');
    expect(text('.tv-diff-unreadable')).toBe('This file\'s change cannot be shown — its text on disk could not be read.');
    expect(all('.tv-diff-row')).toHaveLength(0);
    expect(text('.tv-hunk-position')).toBe('0 / 0');
    expect(text('.tv-diff-header .tv-totals')).toBe('+2 −1');

    // The note stays until the next file's pair is in: a deletion, shown as one.
    await click(all('.tv-change-row')[2]);
    expect(busy()).toBe('true');
    expect(text('.tv-diff-file')).toBe('old.txt');
    expect(host.querySelector('.tv-diff-unreadable')).not.toBeNull();
    await answer('old.txt', 'gone\n', '');
    expect(busy()).toBe('false');
    expect(host.querySelector('.tv-diff-unreadable')).toBeNull();
    expect(all('.tv-diff-row .tv-diff-sign').map((sign) => sign.textContent)).toEqual(['−', '', '', '']);
  });

  it('with a clean tree shows the empty texts', async () => {
    status = { branch: 'main', ahead: 0, behind: 0, files: [] };
    await openRepo();
    expect(text('.tv-changes-empty')).toBe('No changes — working tree clean.');
    expect(text('.tv-diff-file')).toBe('—');
    expect(text('.tv-diff-header .tv-totals')).toBe('+0 −0');
    expect(text('.tv-hunk-position')).toBe('0 / 0');
    expect(text('.tv-diff-empty')).toBe('No changes to compare — the working tree is clean.');
    expect(text('.tv-diff-footer')).toBe('⎇ main0 files changed+0 −0⎇ Real git');
  });
});

describe('commit box', () => {
  const input = () => host.querySelector<HTMLInputElement>('.tv-commit-message')!;
  const result = () => host.querySelector('.tv-commit-result');

  it('does nothing with a blank message', async () => {
    await openRepo();
    await typeMessage('   ');
    expect(button('Commit & sync').disabled).toBe(true);
    await pressEnter();
    expect(calls).not.toContain('git_commit');
  });

  it.each([
    { name: 'commit and push succeed', commit: { ok: true, hash: 'abc1234' }, push: { ok: true }, shown: 'Committed abc1234 · pushed', ok: true, kept: '' },
    { name: 'the push is rejected', commit: { ok: true, hash: 'abc1234' }, push: { ok: false, error: 'rejected' }, shown: 'Committed abc1234 · push: rejected', ok: false, kept: '' },
    { name: 'the push fails without a text', commit: { ok: true }, push: { ok: false }, shown: 'Committed  · push: failed', ok: false, kept: '' },
    { name: 'the commit fails', commit: { ok: false, error: 'nothing added to commit' }, push: { ok: true }, shown: 'nothing added to commit', ok: false, kept: 'Fix it' },
    { name: 'the commit fails without a text', commit: { ok: false }, push: { ok: true }, shown: 'Commit failed', ok: false, kept: 'Fix it' },
  ])('when $name', async ({ commit, push, shown, ok, kept }) => {
    commitAnswer = commit;
    pushAnswer = push;
    await openRepo();
    await typeMessage('  Fix it ');
    const before = calls.filter((c) => c === 'git_status').length;
    await pressEnter();
    await until(() => result() !== null && host.textContent!.includes('Commit & sync'), 'the commit result');
    expect(result()?.textContent).toBe(shown);
    expect(result()?.classList.contains(ok ? 'tv-commit-ok' : 'tv-commit-failed')).toBe(true);
    expect(input().value.trim()).toBe(kept);
    expect(calls.includes('git_push')).toBe(commit.ok);
    expect(calls.filter((c) => c === 'git_status').length).toBe(before + 1);
    expect(button('Commit & sync').disabled).toBe(kept === '');
  });
});

describe('local history', () => {
  const NOW = Date.UTC(2026, 2, 1, 12, 0, 0);
  const snap = (age: number, content: string): VersionSnapshot => ({ ts: NOW - age, content, size: content.length });

  interface Case {
    name: string;
    buffer?: string;
    dirty: boolean;
    snapshots: VersionSnapshot[];
    listed: string | null;
  }

  const cases: Case[] = [
    { name: 'dirty without a snapshot', buffer: 'x\n', dirty: true, snapshots: [], listed: null },
    { name: 'every snapshot equal to the buffer', buffer: 'same\n', dirty: true, snapshots: [snap(9000, 'same\n'), snap(1000, 'same\n')], listed: null },
    { name: 'one differing snapshot', buffer: 'one\ntwo\n', dirty: false, snapshots: [snap(9000, 'one\n'), snap(1000, 'one\ntwo\n')], listed: 'a.ts+1' },
    { name: 'snapshots without a buffer, newest differing from none', dirty: false, snapshots: [snap(1000, 'z\n')], listed: null },
  ];

  it.each(cases)('$name', async ({ buffer, dirty, snapshots, listed }) => {
    platform.web = true;
    localStorage.setItem('tovren.hist:src/a.ts', JSON.stringify(snapshots));
    store = await import('../../web/shell/store');
    if (buffer !== undefined) store.buffers.value = new Map([['src/a.ts', buffer]]);
    if (dirty) store.dirtyPaths.value = new Set(['src/a.ts']);
    await show();
    await until(() => !listed || rowLabels().length > 0, 'the local rows');
    expect(rowLabels()).toEqual(listed ? [listed.replace('a.ts', 'a.tsM')] : []);
  });

  it('in the web build reads as local history and rebuilds rows only on a change of counts', async () => {
    platform.web = true;
    localStorage.setItem('tovren.hist:src/a.ts', JSON.stringify([snap(1000, 'one\n')]));
    localStorage.setItem('tovren.hist:src/b.ts', JSON.stringify([snap(5000, 'b\n')]));
    await show();
    await step(() => undefined);
    expect(text('.tv-changes-title')).toBe('CLOUD HISTORY+0 −0');
    expect(text('.tv-changes-note')).toBe('current vs last saved · real git in the desktop app');
    expect(text('.tv-changes-empty')).toBe('No local history yet.');
    expect(text('.tv-changes-cloud')).toBe('Cloud history · last saved snapshots→ GitHub · iCloud · Drive');
    expect(host.querySelector('.tv-commit')).toBeNull();
    expect(text('.tv-diff-empty')).toBe('Nothing to compare yet — edit or save a file to build local history.');
    expect(text('.tv-diff-footer')).toBe('⎇ main0 files changed+0 −0✓ Local history');

    await step(() => (store.buffers.value = new Map([['src/a.ts', 'one\ntwo\n']])));
    await step(() => undefined);
    expect(rowLabels()).toEqual(['a.tsM+1']);
    expect(text('.tv-diff-labels')).toBe('● Last saved · snapshot● Now · buffer');
    expect(shownLines()).toEqual(['one', 'two', '']);
    // The same count of buffers: the rows stay, the pair follows the longer text.
    await step(() => (store.buffers.value = new Map([['src/a.ts', 'one\ntwo\nthree\n']])));
    await step(() => undefined);
    expect(rowLabels()).toEqual(['a.tsM+1']);
    expect(shownLines()).toEqual(['one', 'two', 'three', '']);
    await step(() => (store.buffers.value = new Map([['src/a.ts', 'one\ntwo\nthree\n'], ['src/b.ts', 'b\nc\n']])));
    await step(() => undefined);
    expect(rowLabels()).toEqual(['a.tsM+2', 'b.tsM+1']);
  });
});
