// The title bar moves, zooms, minimizes and closes the frameless window of the real host, with a
// window manager on the display to carry out what the host asks of it.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { savedAfterPause } from './openedFolder';
import { hostBinary, hostEnvironment, Keys, startHost, useHost, type Driver, type Session } from './webdriver';
import { hostWindow, netWmState, until, useWindowManager, wmState } from './windowManager';

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface Press {
  target: string;
  detail: number;
  prevented: boolean;
}

const MAXIMIZED = ['_NET_WM_STATE_MAXIMIZED_HORZ', '_NET_WM_STATE_MAXIMIZED_VERT'];

function chrome(host: () => Driver) {
  const session = () => host().session;
  const box = (css: string) =>
    session().execute<Box>(
      'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };',
      [css],
    );
  const centre = (b: Box) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });
  const isMaximized = () =>
    session().executeAsync<boolean>(
      'const done = arguments[arguments.length - 1]; window.__TOVREN_INTERNALS__.invoke("plugin:window|is_maximized", {}).then(done, () => done(null));',
    );
  /** A point on the file name, left of the suffix. */
  const onFileName = async () => {
    const text = await box('.tv-title-text');
    return { x: text.x + 8, y: text.y + text.height / 2 };
  };
  const waitForPage = () => session().waitFor('return document.querySelector(".tv-titlebar .tv-window-button")', 'the title bar');
  return { session, box, centre, isMaximized, onFileName, waitForPage };
}

describe('the title bar of the desktop window', () => {
  useWindowManager();
  const host = useHost();
  const { session, box, centre, isMaximized, onFileName, waitForPage } = chrome(host);

  /** The presses since the last call, each after the page's own handlers have seen it. */
  const presses = () =>
    session().execute<Press[]>(`
      if (!window.__presses) {
        window.__presses = [];
        window.addEventListener('mousedown', (event) => {
          const t = event.target;
          window.__presses.push({ target: t.className || t.tagName, detail: event.detail, prevented: event.defaultPrevented });
        });
      }
      return window.__presses.splice(0);`);
  /** Presses at a point and lets go elsewhere, so no button is clicked. */
  const pressAt = (point: { x: number; y: number }, release: { x: number; y: number }) =>
    session().mouse({ move: point }, 'down', { move: release }, 'up');
  /**
   * Presses twice at a point and answers the presses the page saw. On a loaded machine the two
   * presses can arrive too far apart to be one double press; nothing toggles then, so it tries again.
   */
  const doublePressAt = async (point: { x: number; y: number }) => {
    for (let attempt = 0; attempt < 5; attempt++) {
      await presses();
      await session().mouse({ move: point }, 'down', 'up', 'down', 'up');
      const seen = await presses();
      if (seen.some((p) => p.detail === 2)) return seen;
    }
    throw new Error('the page never saw the two presses as a double press');
  };
  const maximizedBy = async (want: boolean, window: string) => {
    await until(async () => (await isMaximized()) === want, `is_maximized ${want}`);
    await until(() => MAXIMIZED.every((atom) => netWmState(window).includes(atom)) === want, `_NET_WM_STATE maximized ${want}`);
  };
  /**
   * The window manager restores the window before the page has its width back: until then a
   * press aimed at the page's layout lands where the wider page put it.
   */
  const restoredTo = async (width: number, window: string) => {
    await maximizedBy(false, window);
    await session().waitFor(`return innerWidth === ${width}`, 'the page at its width again');
  };

  it('starts a drag only from a press on the bar itself or the title block', async () => {
    await waitForPage();
    await presses();
    const bar = await box('.tv-titlebar');
    const title = await box('.tv-title');
    const away = centre(await box('.tv-status'));
    const points: [string, { x: number; y: number }][] = [
      ['the bar left of the buttons', { x: bar.x + 5, y: bar.y + bar.height / 2 }],
      ['the empty part of the button group', { x: bar.x + 150, y: bar.y + bar.height / 2 }],
      ['the title block beside its text', { x: title.x + 5, y: title.y + title.height / 2 }],
      ['the file name', await onFileName()],
      ['the name\'s suffix', centre(await box('.tv-title-suffix'))],
      ['Close', centre(await box('.tv-window-button[title="Close"]'))],
      ['Minimize', centre(await box('.tv-window-button[title="Minimize"]'))],
      ['Zoom', centre(await box('.tv-window-button[title="Zoom"]'))],
      ['the theme switch', centre(await box('[aria-label="Theme"] button'))],
      ['the palette button', centre(await box('.tv-palette-button'))],
    ];
    const seen: Record<string, Press> = {};
    for (const [name, point] of points) {
      await pressAt(point, away);
      const [press] = (await presses()).filter((p) => p.detail > 0);
      seen[name] = press;
    }
    expect(Object.fromEntries(Object.entries(seen).map(([name, p]) => [name, p.prevented]))).toEqual({
      'the bar left of the buttons': true,
      'the empty part of the button group': true,
      'the title block beside its text': true,
      'the file name': false,
      "the name's suffix": false,
      Close: false,
      Minimize: false,
      Zoom: false,
      'the theme switch': false,
      'the palette button': false,
    });
    expect(seen['the bar left of the buttons'].target).toBe('tv-titlebar');
    expect(seen['the title block beside its text'].target).toBe('tv-title');
    // Nothing was clicked on the way: the window is still here and not maximized.
    expect(await isMaximized()).toBe(false);
  });

  it('a double press on the empty bar toggles maximize; on the file name it does not', async () => {
    const window = await hostWindow();
    const bar = await box('.tv-titlebar');
    const width = await session().execute<number>('return innerWidth');
    const empty = { x: bar.x + 5, y: bar.y + bar.height / 2 };
    await doublePressAt(empty);
    await maximizedBy(true, window);
    // Elsewhere on the bar: at the same point the page would count a third and fourth press.
    await doublePressAt({ x: bar.x + 150, y: (await box('.tv-titlebar')).y + bar.height / 2 });
    await restoredTo(width, window);

    const onText = await doublePressAt(await onFileName());
    expect(onText.map((p) => [p.target, p.prevented])).toEqual(onText.map(() => ['tv-title-text', false]));
    expect(await isMaximized()).toBe(false);
    expect(netWmState(window)).not.toContain(MAXIMIZED[0]);
  });

  it('Zoom maximizes the window and, pressed again, restores it', async () => {
    const window = await hostWindow();
    const width = await session().execute<number>('return innerWidth');
    expect(await isMaximized()).toBe(false);
    await session().click(await session().find('.tv-window-button[title="Zoom"]'));
    await maximizedBy(true, window);
    await session().click(await session().find('.tv-window-button[title="Zoom"]'));
    await restoredTo(width, window);
  });

  it('the palette button opens the palette ready for typing, and Enter runs the chosen command', async () => {
    await session().click(await session().find('.tv-palette-button'));
    await session().waitFor('return document.activeElement?.classList.contains("tv-palette-input")', 'the focused palette input');
    await session().type('diff');
    await session().pressKeys(Keys.Enter);
    await session().waitFor('return !document.querySelector(".tv-palette") && document.querySelector(".tv-rail [title=scm]").getAttribute("aria-pressed") === "true"', 'the Changes view');
    await session().click(await session().find('.tv-rail [title="files"]'));
    await session().waitFor('return document.querySelector(".cm-content")', 'the editor');
  });

  it('Minimize leaves the window iconic', async () => {
    const window = await hostWindow();
    expect(wmState(window)).toBe('Normal');
    await session().click(await session().find('.tv-window-button[title="Minimize"]'));
    await until(() => wmState(window) === 'Iconic', 'WM_STATE Iconic');
  });
});

/** How a row closes the window: the title bar's button, the window manager, or a signal to the host. */
type CloseWay = 'the Close button' | 'alt+F4' | NodeJS.Signals;

interface CloseCase {
  what: string;
  way: CloseWay;
  /** A write of the file is still under way when the close comes (each write of the test build waits this long). */
  writeUnderWay?: boolean;
}

const WRITE_DELAY_MS = '3000';
/** How long the host waits for the page to answer a close request. */
const CLOSE_LIMIT_MS = 2000;

describe('closing the desktop window', () => {
  const folder = mkdtempSync(join(tmpdir(), 'tovren-close-'));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  useWindowManager();

  let started: Driver | undefined;
  afterEach(() => started?.stop());

  /** A host whose Open folder dialog answers a fresh folder holding notes.txt. */
  async function hostWithFolder(name: string, env: Record<string, string> = {}) {
    const proj = join(folder, name);
    mkdirSync(proj);
    writeFileSync(join(proj, 'notes.txt'), 'first line\n');
    const answers = join(folder, `${name}-answers.json`);
    writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: proj }]));
    started = await startHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answers, ...env } });
    const host = started;
    await chrome(() => host).waitForPage();
    return { host, session: host.session, file: join(proj, 'notes.txt') };
  }

  /** Opens the folder's file and puts the caret at the end of its first line. */
  async function openNotes(session: Session): Promise<void> {
    await session.waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
    await session.click(await session.find('[aria-label=Explorer] [title="Open folder"]'));
    await session.waitFor('return document.querySelector("section[aria-label=\'Opened folder\'] [data-path]")', 'the opened folder');
    await session.click(await session.find('section[aria-label="Opened folder"] [data-path]'));
    await session.waitFor('return document.querySelector(".cm-content")?.textContent === "first line"', 'the opened file');
    await session.click(await session.find('.cm-content > .cm-line:nth-child(1)'));
    await session.pressKeys(Keys.End);
  }

  const hostPids = (host: Driver) => {
    try {
      return execFileSync('pgrep', ['-g', String(host.processGroup), '-f', basename(hostBinary())], { encoding: 'utf8' })
        .split('\n')
        .filter(Boolean)
        .map(Number);
    } catch {
      return [];
    }
  };

  async function closeBy(way: CloseWay, host: Driver, session: Session): Promise<void> {
    if (way === 'the Close button') {
      // The window may be gone before the driver answers the click; the host ending is the answer.
      await session.click(await session.find('.tv-window-button[title="Close"]')).catch(() => {});
    } else if (way === 'alt+F4') {
      // The window manager's close, which asks the window; xdotool's windowclose would destroy it instead.
      execFileSync('xdotool', ['key', 'alt+F4']);
    } else {
      for (const pid of hostPids(host)) process.kill(pid, way);
    }
  }

  const cases: CloseCase[] = [
    { what: 'the Close button', way: 'the Close button' },
    { what: "the window manager's close", way: 'alt+F4' },
    { what: 'SIGTERM to the host', way: 'SIGTERM' },
    { what: 'SIGHUP to the host', way: 'SIGHUP' },
    { what: 'SIGINT to the host', way: 'SIGINT' },
    { what: 'the Close button while a write of the file is under way', way: 'the Close button', writeUnderWay: true },
  ];

  it.each(cases)('$what right after typing in an opened file ends the host with the last keystroke on disk', async (c) => {
    const { host, session, file } = await hostWithFolder(c.what.replace(/\W+/g, '-'), c.writeUnderWay ? { TOVREN_TEST_WRITE_DELAY_MS: WRITE_DELAY_MS } : {});
    expect(hostPids(host)).not.toEqual([]);
    await openNotes(session);
    let typed = 'first line';
    if (c.writeUnderWay) {
      await session.type('?');
      typed += '?';
      await savedAfterPause(session, file, `${typed}\n`);
    }
    // The close comes well inside the editor's save delay.
    await session.type('!');
    await closeBy(c.way, host, session);
    await until(() => hostPids(host).length === 0, 'the host to end');
    expect(readFileSync(file, 'utf8')).toBe(`${typed}!\n`);
  });

  it("keeps what the page had handed over when the host's whole process group is signalled", async () => {
    // As Ctrl+C in a terminal does: the page's processes end at once, and with them whatever the
    // page still held; the host asks nobody and ends once what it was given is on disk.
    const { host, session, file } = await hostWithFolder('group', { TOVREN_TEST_WRITE_DELAY_MS: WRITE_DELAY_MS });
    await openNotes(session);
    await session.type('?');
    await savedAfterPause(session, file, 'first line?\n');
    const group = execFileSync('pgrep', ['-g', String(host.processGroup)], { encoding: 'utf8' }).split('\n').filter(Boolean).map(Number);
    // All but the driver, which only stands in for the terminal here.
    execFileSync('kill', ['-INT', ...group.filter((pid) => pid !== host.processGroup).map(String)]);
    await until(() => hostPids(host).length === 0, 'the host to end');
    expect(readFileSync(file, 'utf8')).toBe('first line?\n');
    expect(readdirSync(dirname(file))).toEqual(['notes.txt']);
  });

  it('ends a host that the desktop started with status 0 on SIGTERM', async () => {
    const home = mkdtempSync(join(folder, 'home-'));
    const child = spawn(hostBinary(), [], { env: hostEnvironment(home), stdio: 'ignore', detached: true });
    try {
      await hostWindow();
      const exited = new Promise<[number | null, string | null]>((resolve) => child.once('exit', (code, signal) => resolve([code, signal])));
      child.kill('SIGTERM');
      expect(await exited).toEqual([0, null]);
    } finally {
      if (child.exitCode === null && child.signalCode === null) process.kill(-child.pid!, 'SIGKILL');
    }
  });

  it('closes the window at the limit when the page stays busy', async () => {
    const { host, session } = await hostWithFolder('busy');
    // A page that has started, with a file open, as the user has it.
    await openNotes(session);
    const busy = join(host.home, 'busy-marker');
    // Busier than the test may wait, so only the limit can close the window in time. The marker is
    // asked for right before the page gets busy, and the script's answer would come only after.
    void session
      .execute(
        `window.__TOVREN_INTERNALS__.invoke('plugin:fs|write_text_file', { path: arguments[0], contents: '' });
         for (const end = Date.now() + 120000; Date.now() < end; );`,
        [busy],
      )
      .catch(() => {});
    await until(() => existsSync(busy), 'the page to get busy');
    const asked = Date.now();
    execFileSync('xdotool', ['key', 'alt+F4']);
    // The wait gives up long before the page would be free to answer; the host ends no sooner than the limit.
    await until(() => hostPids(host).length === 0, 'the host to end');
    expect(Date.now() - asked).toBeGreaterThanOrEqual(CLOSE_LIMIT_MS);
  });
});
