// The web view's own context menu on a right-click, on the real host under Xvfb: nothing that
// would navigate the window, and no menu at all where nothing is left to offer.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { until, useHost, type Session } from './webdriver';

/** The context menus shown now: viewable pop-up windows of the host. */
function shownMenus(): string[] {
  const children = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  return [...children.matchAll(/^\s+(0x[0-9a-f]+) "Tovren": \("com\.veldmark\.tovren"/gm)]
    .map(([, id]) => id!)
    .filter((id) => {
      try {
        const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8', stdio: 'pipe' });
        return /Map State: IsViewable/.test(info) && /Override Redirect State: yes/.test(info);
      } catch {
        return false; // gone meanwhile
      }
    });
}

/** Right-clicks the middle of the first element that `css` selects, as a user does, through X. */
async function rightClick(session: Session, css: string): Promise<void> {
  const [x, y] = await session.execute<[number, number]>(
    `const box = document.querySelector(arguments[0]).getBoundingClientRect();
     return [Math.round(window.screenX + box.x + box.width / 2), Math.round(window.screenY + box.y + box.height / 2)];`,
    [css],
  );
  execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', '3']);
}

/** Waits for the page to have seen `count` right-clicks, then for the host to have taken them. */
async function rightClicksTaken(session: Session, count: number): Promise<void> {
  await session.waitFor(`return window.__rightClicks === ${count}`, 'the right-click in the page');
  // The host shows a menu before it reads what the page posts after the click.
  await session.executeAsync(`const done = arguments[arguments.length - 1];
    window.__TOVREN_INTERNALS__.invoke('plugin:app|name').then(done, done);`);
}

async function closeMenus(): Promise<void> {
  execFileSync('xdotool', ['key', 'Escape']);
  await until(() => shownMenus().length === 0, 'the menu to close');
}

describe("the web view's context menu", () => {
  const folder = mkdtempSync(join(tmpdir(), 'tovren-menus-'));
  const menuLog = join(folder, 'menus.log');
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const host = useHost({ env: { TOVREN_TEST_CONTEXT_MENU_LOG: menuLog } });

  /** The actions of each menu the host has shown, in order: the test-hooks host logs them. */
  const shownActions = (): string[][] =>
    existsSync(menuLog)
      ? readFileSync(menuLog, 'utf8')
          .split('\n')
          .filter(Boolean)
          .map((line) => line.split(' '))
      : [];

  it('shows nothing where there is nothing to edit or copy, and the page stays', async () => {
    const { session } = host();
    await session.execute(`window.__stays = true; window.__rightClicks = 0;
      document.addEventListener('contextmenu', () => window.__rightClicks++);`);
    await rightClick(session, '.tv-status');
    await rightClicksTaken(session, 1);
    expect(shownMenus()).toEqual([]);
    expect(await session.execute('return window.__stays')).toBe(true);
  });

  it('offers copy for a selection outside editable places', async () => {
    const { session } = host();
    await session.execute(`const range = document.createRange();
      range.selectNodeContents(document.querySelector('.tv-status'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);`);
    await rightClick(session, '.tv-status');
    await until(() => shownMenus().length === 1, 'the menu with Copy');
    const offered = shownActions().at(-1);
    await closeMenus();
    expect(offered).toEqual(['copy']);
  });

  it('offers the editing items in the editor', async () => {
    const { session } = host();
    await rightClick(session, '.cm-content');
    await until(() => shownMenus().length === 1, 'the editing menu');
    const offered = shownActions().at(-1);
    await closeMenus();
    expect(offered).toEqual(['cut', 'copy', 'paste', 'select-all']);
    expect(await session.execute('return window.__stays')).toBe(true);
  });
});
