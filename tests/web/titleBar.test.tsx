import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../web/account/service';
import { accountHeader, accountInitial, accountLabel, accountTooltip } from '../../web/shell/accountNames';
import { installFakeShell } from './fakeShell';
import { dropSelectionEvents, freshApp, mockPlatform, mount, step, unmount, type Store } from './freshApp';

vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

type Kind = 'web' | 'desktopShell';
type Service = typeof import('../../web/account/service');

let store: Store;
let service: Service;
let host: HTMLElement;

async function mountBar(kind: Kind, options: { narrow?: boolean; coarse?: boolean } = {}): Promise<void> {
  await mockPlatform({
    isWeb: kind === 'web',
    isDesktopShell: kind === 'desktopShell',
    isMobileShell: false,
    coarsePointer: options.coarse ?? false,
  });
  vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(options.narrow ? 500 : 1200);
  const app = await freshApp(async () => ({
    service: await import('../../web/account/service'),
    bar: await import('../../web/shell/TitleBar'),
  }));
  store = app.store;
  service = app.service;
  host = await mount(<app.bar.TitleBar />);
}

afterEach(async () => {
  await unmount();
  vi.doUnmock('../../web/shell/platform');
  vi.restoreAllMocks();
  delete window.__TOVREN_INTERNALS__;
  localStorage.clear();
});

const title = () => host.querySelector('.tv-title')!.textContent;
const segments = (group: string) =>
  [...host.querySelectorAll(`[role="group"][aria-label="${group}"] button`)].map(
    (b) => `${b.textContent}${b.getAttribute('aria-pressed') === 'true' ? '*' : ''}`,
  );
const button = (name: string) =>
  [...host.querySelectorAll<HTMLElement>('button')].find((b) => b.textContent === name || b.title === name)!;
const paletteButton = () => host.querySelector<HTMLElement>('[title="Command palette"]');

describe('title and switches', () => {
  it.each<[string, boolean, string, string[]]>([
    ['untitled:3', false, 'untitled-3 — tovren-core', []],
    ['docs/README.md', false, 'README.md — tovren-core', ['Preview*', 'Source']],
    ['NOTES.MD', false, 'NOTES.MD — tovren-core', ['Preview*', 'Source']],
    ['a/b.Markdown', false, 'b.Markdown — tovren-core', ['Preview*', 'Source']],
    ['x.mdx', true, 'x.mdx', ['Preview*', 'Source']],
    ['src/predict.ts', false, 'predict.ts — tovren-core', []],
    ['README.md.txt', false, 'README.md.txt — tovren-core', []],
  ])('%s (narrow: %s) reads %j with the markdown switch %j', async (path, narrow, text, markdown) => {
    await mountBar('web', { narrow });
    await step(() => store.setActivePath(path));
    expect(title()).toBe(text);
    expect(segments('Markdown mode')).toEqual(markdown);
    // The palette button leaves a narrow bar; the theme switch stays.
    expect(paletteButton() !== null).toBe(!narrow);
    expect(segments('Theme')).toEqual(['Dark*', 'Light']);
  });

  it('the markdown switch sets the mode', async () => {
    await mountBar('web');
    await step(() => store.setActivePath('docs/README.md'));
    await step(() => button('Source').click());
    expect(store.markdownMode.value).toBe('source');
    expect(segments('Markdown mode')).toEqual(['Preview', 'Source*']);
    expect(button('Source').title).toBe('Markdown source');
    expect(button('Preview').title).toBe('Rendered preview');
  });

  it('the theme switch applies and keeps the theme', async () => {
    await mountBar('web');
    await step(() => button('Light').click());
    expect(document.documentElement.dataset.theme).toBe('light');
    expect(localStorage.getItem('tovren.theme')).toBe('light');
    expect(segments('Theme')).toEqual(['Dark', 'Light*']);
    await step(() => button('Dark').click());
    expect(document.documentElement.dataset.theme).toBe('dark');
  });

  it('the palette button flips the palette', async () => {
    await mountBar('web');
    expect(paletteButton()!.textContent).toBe('⌘K');
    await step(() => paletteButton()!.click());
    expect(store.paletteOpen.value).toBe(true);
    await step(() => paletteButton()!.click());
    expect(store.paletteOpen.value).toBe(false);
  });

  it('grows its controls with a coarse pointer', async () => {
    await mountBar('web', { coarse: true });
    expect(host.querySelector('header')!.classList.contains('tv-coarse')).toBe(true);
    expect(host.querySelector('[aria-label="Theme"]')!.classList.contains('tv-segments-large')).toBe(true);
  });
});

describe('window buttons', () => {
  it('appear only in the desktop shell', async () => {
    await mountBar('web');
    expect(host.querySelector('.tv-window-button')).toBeNull();
  });

  it('show their glyph while hovered and call the window module', async () => {
    const { bridge } = installFakeShell();
    await mountBar('desktopShell');
    const buttons = [...host.querySelectorAll<HTMLElement>('.tv-window-button')];
    expect(buttons.map((b) => [b.title, b.getAttribute('style')])).toEqual([
      ['Close', 'background: #ff5f57;'],
      ['Minimize', 'background: #febc2e;'],
      ['Zoom', 'background: #28c840;'],
    ]);
    const zoom = buttons[2];
    expect(zoom.textContent).toBe('');
    await step(() => zoom.dispatchEvent(new MouseEvent('mouseenter')));
    expect(zoom.textContent).toBe('+');
    await step(() => zoom.dispatchEvent(new MouseEvent('mouseleave')));
    expect(zoom.textContent).toBe('');

    for (const b of buttons.reverse()) await step(() => b.click());
    await vi.waitFor(() => expect(bridge.invoke).toHaveBeenCalledTimes(3));
    expect(bridge.invoke.mock.calls.map(([cmd]) => cmd)).toEqual([
      'plugin:window|toggle_maximize',
      'plugin:window|minimize',
      'plugin:window|close',
    ]);
  });

  it('swallow a failing window call', async () => {
    const { bridge } = installFakeShell(() => Promise.reject('window main not found'));
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    await mountBar('desktopShell');
    await step(() => button('Minimize').click());
    await vi.waitFor(() => expect(bridge.invoke).toHaveBeenCalledOnce());
    await step(() => new Promise((r) => setTimeout(r, 0)));
    process.off('unhandledRejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });

  it('mark the bar and the title block as drag regions, never the text or the controls', async () => {
    await mountBar('desktopShell');
    const marked = [...host.querySelectorAll('[data-tovren-drag-region]')].map((e) => e.className);
    expect(marked).toEqual(['tv-titlebar', 'tv-title']);
    expect(host.querySelector('[data-tovren-drag-region]')!.getAttribute('data-tovren-drag-region')).toBe('');
  });
});

describe('close', () => {
  it('saves what was typed in the last moments first, then closes', async () => {
    dropSelectionEvents();
    const { bridge } = installFakeShell();
    let finishSave!: () => void;
    const persisted: string[] = [];
    vi.doMock('../../web/account/savePipeline', async (original) => ({
      ...(await original<object>()),
      saveForHolder: () => (text: string) => {
        persisted.push(text);
        return new Promise<void>((resolve) => (finishSave = resolve));
      },
    }));
    await mockPlatform({ isWeb: false, isDesktopShell: true });
    const app = await freshApp(() => import('../../web/shell/MainLayout'));
    store = app.store;
    host = await mount(<app.MainLayout />);
    const editor = store.currentEditor.value!;
    await step(() => editor.dispatch({ changes: { from: editor.state.doc.length, insert: '// last' }, userEvent: 'input.type' }));

    await step(() => button('Close').click());
    expect(persisted).toEqual([editor.state.doc.toString()]);
    expect(bridge.invoke).not.toHaveBeenCalledWith('plugin:window|close', expect.anything());
    await step(() => finishSave());
    await vi.waitFor(() => expect(bridge.invoke).toHaveBeenCalledWith('plugin:window|close', {}));
    vi.doUnmock('../../web/account/savePipeline');
  });
});

describe('account menu', () => {
  it.each<[string, User, { label: string; initial: string; tooltip: string; header: string }]>([
    ['name and e-mail', { name: 'ada lovelace', email: 'ada@example.com' }, { label: 'ada lovelace', initial: 'A', tooltip: 'ada@example.com', header: 'ada lovelace' }],
    ['e-mail only', { email: 'bob@example.com' }, { label: 'bob@example.com', initial: 'B', tooltip: 'bob@example.com', header: 'bob@example.com' }],
    ['neither', {}, { label: 'Account', initial: '?', tooltip: 'Account', header: 'Signed in' }],
    ['empty texts', { name: '', email: '' }, { label: 'Account', initial: '?', tooltip: 'Account', header: 'Signed in' }],
    ['a name of blanks', { name: '   ' }, { label: '   ', initial: '', tooltip: '   ', header: '   ' }],
    ['blanks around the name', { name: '  émile ' }, { label: '  émile ', initial: 'É', tooltip: '  émile ', header: '  émile ' }],
    // One code point, not half of a surrogate pair.
    ['an emoji first', { name: '😀 Joy' }, { label: '😀 Joy', initial: '😀', tooltip: '😀 Joy', header: '😀 Joy' }],
    ['fields that are not texts', { name: 7, email: null } as unknown as User, { label: 'Account', initial: '?', tooltip: 'Account', header: 'Signed in' }],
  ])('%s', (_case, user, expected) => {
    expect({
      label: accountLabel(user),
      initial: accountInitial(user),
      tooltip: accountTooltip(user),
      header: accountHeader(user),
    }).toEqual(expected);
  });

  it.each<[Kind, User | null, boolean]>([
    ['web', { name: 'Ada' }, true],
    ['web', null, false],
    ['desktopShell', { name: 'Ada' }, false],
  ])('in %s with the user %j is shown: %s', async (kind, user, shown) => {
    await mountBar(kind);
    await step(() => (service.currentUser.value = user));
    expect(host.querySelector('.tv-account-button') !== null).toBe(shown);
  });

  it('opens its popover, closes it on a click outside, and signs out', async () => {
    await mountBar('web');
    await step(() => (service.currentUser.value = { name: 'Ada', email: 'ada@example.com', avatar_url: 'https://example.com/a.png' }));
    const pill = host.querySelector<HTMLElement>('.tv-account-button')!;
    expect(pill.title).toBe('ada@example.com');
    expect(pill.querySelector('img')!.getAttribute('src')).toBe('https://example.com/a.png');
    await step(() => pill.click());
    expect(host.querySelector('.tv-account-popover')!.textContent).toBe('Adaada@example.comSign out');
    await step(() => host.querySelector<HTMLElement>('.tv-popover-layer')!.click());
    expect(host.querySelector('.tv-account-popover')).toBeNull();
    const logout = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response(null, { status: 200 }));
    await step(() => pill.click());
    await step(() => button('Sign out').click());
    await vi.waitFor(() => expect(service.currentUser.value).toBeNull());
    expect(logout).toHaveBeenCalledWith('/api/logout', expect.objectContaining({ method: 'POST' }));
    await step(() => {});
    expect(host.querySelector('.tv-account')).toBeNull();
  });
});
