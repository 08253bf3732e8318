import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LanguageId } from '../../web/editor/languages';
import { readBufferCache, type VersionSnapshot } from '../../web/vcs/localStore';
import VersionHistory from '../../web/vcs/VersionHistory';
import { mount, step, unmount } from './freshApp';

const NOW = Date.UTC(2026, 2, 1, 12, 0, 0);
const snapshot = (age: number, content: string): VersionSnapshot => ({ ts: NOW - age, content, size: content.length });
const store = (path: string, list: VersionSnapshot[]) => localStorage.setItem(`tovren.hist:${path}`, JSON.stringify(list));

const restored: string[] = [];
let closed = 0;
let host: HTMLElement;

function panel(path: string, lang: LanguageId = 'typescript') {
  return (
    <VersionHistory path={path} lang={lang} onRestore={(text) => restored.push(text)} onClose={() => closed++} />
  );
}

const show = async (path: string, lang?: LanguageId) => {
  host = await mount(panel(path, lang));
};
const rerender = (path: string) => act(() => render(panel(path), host));

const rows = () =>
  [...host.querySelectorAll<HTMLElement>('.tv-history-row')].map((row) => ({
    age: row.querySelector('.tv-history-age')?.textContent,
    summary: row.querySelector('.tv-history-summary')?.textContent,
    title: row.querySelector('.tv-history-summary')?.getAttribute('title'),
    state: row.classList.contains('tv-history-match') ? 'match' : row.classList.contains('tv-history-miss') ? 'dim' : 'plain',
  }));
const button = (label: string) => [...host.querySelectorAll<HTMLElement>('button')].find((b) => b.textContent === label)!;
const searchBox = () => host.querySelector<HTMLInputElement>('input');
const typeSearch = (text: string) =>
  step(() => {
    const input = searchBox()!;
    input.value = text;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
const found = () => host.querySelector('.tv-history-found')?.textContent ?? null;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  localStorage.clear();
  restored.length = 0;
  closed = 0;
});

afterEach(async () => {
  await unmount();
  vi.useRealTimers();
});

describe('version history panel', () => {
  it('without versions says so, has no search and a dimmed clear', async () => {
    await show('src/a.ts');
    expect(host.querySelector('.tv-history-title')?.textContent).toBe('VERSION HISTORY');
    expect(host.querySelector('.tv-history-empty')?.textContent).toBe('No saved versions yet.');
    expect(searchBox()).toBeNull();
    const clear = button('Clear history');
    expect(clear.title).toBe('Clear all saved versions for this file');
    expect(clear.classList.contains('tv-history-clear-empty')).toBe(true);
  });

  it('lists the versions newest first with their ages and what each changed', async () => {
    store('src/a.ts', [
      snapshot(3 * 86_400_000, 'function one() {}\n'),
      snapshot(2 * 3_600_000, 'function one() {}\nfunction two() {}\n'),
      snapshot(30_000, 'function two() {}\n'),
    ]);
    await show('src/a.ts');
    expect(rows()).toEqual([
      { age: 'just now', summary: '\u2212one  ·  +0 \u22121', title: '\u2212one  ·  +0 \u22121', state: 'plain' },
      { age: '2h ago', summary: '+two  ·  +1 \u22120', title: '+two  ·  +1 \u22120', state: 'plain' },
      { age: '3d ago', summary: 'First version · 1 symbol', title: 'First version · 1 symbol', state: 'plain' },
    ]);
    expect(searchBox()?.placeholder).toBe('Jump to when… (a symbol or text)');
    expect(button('Clear history').classList.contains('tv-history-clear-empty')).toBe(false);
  });

  it('summarises by the language it is given', async () => {
    store('notes.kt', [snapshot(1000, 'class Foo\n')]);
    await show('notes.kt', 'kotlin');
    expect(rows()[0].summary).toBe('First version');
  });

  it('marks the versions that contain the search text and dims the others', async () => {
    store('src/a.ts', [snapshot(90_000, 'const foo = 1;'), snapshot(60_000, 'nothing'), snapshot(0, 'class FOO {}')]);
    await show('src/a.ts');
    await typeSearch('  Foo ');
    expect(found()).toBe('2 versions contain “Foo”');
    expect(rows().map((r) => r.state)).toEqual(['match', 'dim', 'match']);
    await typeSearch('nothing');
    expect(found()).toBe('1 version contain “nothing”');
    expect(rows().map((r) => r.state)).toEqual(['dim', 'match', 'dim']);
    await typeSearch('zzz');
    expect(found()).toBe('0 versions contain “zzz”');
    await typeSearch('   ');
    expect(found()).toBeNull();
    expect(rows().map((r) => r.state)).toEqual(['plain', 'plain', 'plain']);
  });

  it('hands the full text of a version to restore, and closes with ✕', async () => {
    store('src/a.ts', [snapshot(60_000, 'old text'), snapshot(0, 'new text')]);
    await show('src/a.ts');
    const restore = [...host.querySelectorAll<HTMLElement>('.tv-history-restore')];
    expect(restore.map((b) => [b.textContent, b.title])).toEqual([
      ['Restore', 'Restore this version'],
      ['Restore', 'Restore this version'],
    ]);
    await step(() => restore[1].click());
    expect(restored).toEqual(['old text']);
    const close = host.querySelector<HTMLElement>('[title="Close"]')!;
    expect(close.textContent).toBe('✕');
    await step(() => close.click());
    expect(closed).toBe(1);
  });

  it('clears the history at once and keeps the cached text', async () => {
    localStorage.setItem('tovren.buf:src/a.ts', 'cached');
    store('src/a.ts', [snapshot(60_000, 'one'), snapshot(0, 'two')]);
    await show('src/a.ts');
    await typeSearch('one');
    await step(() => button('Clear history').click());
    expect(rows()).toEqual([]);
    expect(host.querySelector('.tv-history-empty')?.textContent).toBe('No saved versions yet.');
    expect(found()).toBeNull();
    expect(localStorage.getItem('tovren.hist:src/a.ts')).toBeNull();
    expect(readBufferCache('src/a.ts')).toBe('cached');
  });

  it('follows a change of file, and then acts on the file it shows', async () => {
    store('a.ts', [snapshot(0, 'text of a')]);
    store('b.ts', [snapshot(60_000, 'text of b'), snapshot(0, 'b again')]);
    await show('a.ts');
    expect(rows()).toHaveLength(1);
    await rerender('b.ts');
    expect(rows()).toHaveLength(2);
    await step(() => host.querySelector<HTMLElement>('.tv-history-restore')!.click());
    expect(restored).toEqual(['b again']);
    await step(() => button('Clear history').click());
    expect(localStorage.getItem('tovren.hist:b.ts')).toBeNull();
    expect(localStorage.getItem('tovren.hist:a.ts')).not.toBeNull();
  });

  it('does not pick up versions recorded while it is open', async () => {
    store('a.ts', [snapshot(0, 'one')]);
    await show('a.ts');
    store('a.ts', [snapshot(60_000, 'one'), snapshot(0, 'two')]);
    await typeSearch('t');
    expect(rows()).toHaveLength(1);
  });
});
