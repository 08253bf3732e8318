// Files and folders in the hosted web build. The pickers are replaced by functions answering
// real handles of the origin's private file system, so every read and write is the browser's own;
// a second page has no pickers at all and falls back to a file input and a download.
import type { Browser, Dialog, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startHostedService, type HostedService } from '../../servers/hostedService.mjs';
import { launchBrowser, openPage, requireDist, signIn, type WatchedPage } from './browser';

let service: HostedService;
let browser: Browser;

// Each picker takes the next answer of `window.picks`: a path in the private file system, or
// "abort" for a user who cancels.
const PICKERS = () => {
  const w = window as any;
  w.picks = [];
  const walk = async (path: string, create: boolean) => {
    const parts = path.split('/');
    let dir = await navigator.storage.getDirectory();
    for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create });
    return { dir, name: parts[parts.length - 1] };
  };
  const next = () => {
    const pick = w.picks.shift();
    if (pick === undefined || pick === 'abort') throw new DOMException('The user aborted a request.', 'AbortError');
    return pick as string;
  };
  w.showOpenFilePicker = async () => {
    const { dir, name } = await walk(next(), false);
    return [await dir.getFileHandle(name)];
  };
  w.showSaveFilePicker = async () => {
    const { dir, name } = await walk(next(), true);
    return dir.getFileHandle(name, { create: true });
  };
  w.showDirectoryPicker = async () => {
    const { dir, name } = await walk(next(), false);
    return dir.getDirectoryHandle(name);
  };
};

const NO_PICKERS = () => {
  for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
    delete (Window.prototype as any)[name];
    delete (window as any)[name];
  }
};

async function signedInPage(init: () => void, options: { fakeClock?: boolean } = {}): Promise<WatchedPage> {
  const watched = await openPage(browser, { viewport: { width: 1140, height: 720 } });
  await watched.page.addInitScript(init);
  if (options.fakeClock) await watched.page.clock.install();
  await signIn(watched.page, service);
  await watched.page.goto(`${service.url}/app`);
  await watched.page.waitForSelector('[data-road="main"] .cm-content');
  return watched;
}

const writeFile = (page: Page, path: string, bytes: number[]) =>
  page.evaluate(
    async ([path, bytes]) => {
      const parts = (path as string).split('/');
      let dir = await navigator.storage.getDirectory();
      for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
      const stream = await (await dir.getFileHandle(parts[parts.length - 1], { create: true })).createWritable();
      await stream.write(new Uint8Array(bytes as number[]));
      await stream.close();
    },
    [path, bytes] as const,
  );

const readFile = (page: Page, path: string) =>
  page.evaluate(async (path) => {
    const parts = path.split('/');
    let dir = await navigator.storage.getDirectory();
    try {
      for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
      const file = await (await dir.getFileHandle(parts[parts.length - 1])).getFile();
      return [...new Uint8Array(await file.arrayBuffer())];
    } catch {
      return null;
    }
  }, path);

/** Deletes a file of the origin's private file system, as another program would. */
const removeFile = (page: Page, path: string) =>
  page.evaluate(async (path) => {
    const parts = path.split('/');
    let dir = await navigator.storage.getDirectory();
    for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
    await dir.removeEntry(parts[parts.length - 1]);
  }, path);

const text = (s: string) => [...Buffer.from(s)];
const LATIN1 = [0x63, 0x61, 0x66, 0xe9, 0x0a];
const tabLabels = (page: Page) => page.locator('[role="tab"] .tv-tab-label').allInnerTexts();
const pick = (page: Page, ...answers: string[]) => page.evaluate((answers) => (window as any).picks.push(...answers), answers);
/** The texts the service was sent for the cloud copy `path`, from its `from`th request on. */
const cloudSends = (path: string, from = 0) =>
  service.requests
    .slice(from)
    .filter((r) => r.method === 'PUT' && r.path === '/api/files')
    .map((r) => JSON.parse(r.body))
    .filter((body) => body.path === path)
    .map((body) => body.content as string);

const typeAtEndOfFirstLine = async (page: Page, typed: string) => {
  await page.locator('.cm-line').first().click();
  await page.keyboard.press('End');
  await page.keyboard.type(typed);
};

beforeAll(async () => {
  service = await startHostedService({ distDir: requireDist() });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await service?.close();
});

describe('with the pickers', () => {
  let watched: WatchedPage;
  let page: Page;

  beforeAll(async () => {
    watched = await signedInPage(PICKERS);
    page = watched.page;
    await writeFile(page, 'notes.txt', text('note\n'));
    await writeFile(page, 'latin1.txt', LATIN1);
    await writeFile(page, 'first/proj/a.txt', text('first a\n'));
    await writeFile(page, 'second/proj/a.txt', text('second a\n'));
    // The second folder is told from the first by its listing.
    await writeFile(page, 'second/proj/b.txt', text('second b\n'));
  });

  afterAll(async () => {
    await watched?.context.close();
    expect(watched?.errors ?? []).toEqual([]);
  });

  it('opens a picked file, and Mod-S writes the edit through its handle', async () => {
    await pick(page, 'notes.txt');
    await page.keyboard.press('Control+o');
    await expect.poll(() => tabLabels(page)).toEqual(['predict.ts', 'notes.txt']);
    await page.locator('.cm-line').first().click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and more');
    await page.keyboard.press('Control+s');
    await expect.poll(() => readFile(page, 'notes.txt')).toEqual(text('note and more\n'));
  });

  it('changes nothing when the pick is cancelled, and opens no file that is not UTF-8', async () => {
    await pick(page, 'abort', 'latin1.txt');
    await page.keyboard.press('Control+o');
    await page.keyboard.press('Control+o');
    await pick(page, 'first/proj');
    await page.getByTitle('Open folder').click();
    await page.waitForSelector('.tv-folder-name:text-is("PROJ")');
    expect(await tabLabels(page)).toEqual(['predict.ts', 'notes.txt']);
    expect(await readFile(page, 'latin1.txt')).toEqual(LATIN1);
  });

  it('deletes nothing of a second folder of the same name through a record of the first', async () => {
    await page.locator('section[aria-label="Opened folder"] [data-path="proj/a.txt"]').click();
    await expect.poll(() => tabLabels(page)).toContain('a.txt');
    await pick(page, 'second/proj');
    await page.getByTitle('Open folder').click();
    const entries = () => page.locator('section[aria-label="Opened folder"] .tv-row-label').allInnerTexts();
    await expect.poll(entries).toEqual(['a.txt', 'b.txt']);
    const said: string[] = [];
    const answer = (dialog: Dialog) => void (said.push(dialog.message()), dialog.accept());
    page.on('dialog', answer);
    const row = page.locator('section[aria-label="Open"] [data-path="proj/a.txt"]');
    await row.hover();
    await row.getByTitle('Delete').click();
    // The first folder's file cannot be reached in the second: the page says so.
    await expect.poll(() => said).toEqual(['Delete a.txt? This cannot be undone.', 'a.txt could not be deleted from disk.']);
    page.off('dialog', answer);
    expect([await tabLabels(page), await entries()]).toEqual([['predict.ts', 'notes.txt'], ['a.txt', 'b.txt']]);
    expect([await readFile(page, 'first/proj/a.txt'), await readFile(page, 'second/proj/a.txt')]).toEqual([
      text('first a\n'),
      text('second a\n'),
    ]);
  });

  it('deletes a file of the open folder from disk on a yes', async () => {
    page.once('dialog', (dialog) => void dialog.accept());
    const row = page.locator('section[aria-label="Opened folder"] [data-path="proj/a.txt"]');
    await row.hover();
    await row.getByTitle('Delete').click();
    await expect.poll(() => readFile(page, 'second/proj/a.txt')).toBeNull();
    await expect.poll(() => page.locator('section[aria-label="Opened folder"] .tv-row-label').allInnerTexts()).toEqual(['b.txt']);
  });

  it('a rename onto a name the cloud holds keeps the file its own text, in the editor, on disk and in the cloud', async () => {
    const cloudPut = (path: string, content: string) =>
      page.evaluate(
        ([path, content]) =>
          fetch('/api/files', {
            method: 'PUT',
            headers: { 'content-type': 'application/json' },
            body: JSON.stringify({ path, content, language: 'text' }),
          }).then((answer) => answer.ok),
        [path, content],
      );
    const cloudText = (path: string) =>
      page.evaluate((path) => fetch(`/api/files?path=${encodeURIComponent(path)}`).then((answer) => answer.json()), path).then(
        (copy) => copy.content as string | undefined,
      );
    // Saved from another device.
    expect(await cloudPut('theirs.txt', 'their text\n')).toBe(true);
    await writeFile(page, 'mine.txt', text('my text\n'));
    await pick(page, 'mine.txt');
    await page.keyboard.press('Control+o');
    await expect.poll(() => tabLabels(page)).toContain('mine.txt');

    const row = page.locator('section[aria-label="Open"] [data-path="mine.txt"]');
    await row.hover();
    await row.getByTitle('Rename').click();
    const field = page.locator('.tv-name-input');
    await field.fill('theirs.txt');
    await field.press('Enter');
    await expect.poll(() => tabLabels(page)).toContain('theirs.txt');
    // Whatever text this device comes to keep for the new name is the file's own.
    const kept = () => page.evaluate(() => localStorage.getItem('tovren.buf:theirs.txt'));
    await expect.poll(kept).not.toBeNull();
    expect(await kept()).toBe('my text\n');
    expect(await page.locator('.cm-content').innerText()).toContain('my text');

    await page.locator('.cm-line').first().click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and more');
    await expect.poll(() => readFile(page, 'mine.txt')).toEqual(text('my text and more\n'));
    await expect.poll(() => cloudText('theirs.txt')).toBe('my text and more\n');
    const sent = cloudSends('theirs.txt');
    expect(sent.slice(1).filter((content) => !content.startsWith('my text'))).toEqual([]);
  });

  it('a second file of the name shown gets an editor of its own, and what is typed there reaches it alone', async () => {
    await writeFile(page, 'one/plan.txt', text('first plan\n'));
    await writeFile(page, 'two/plan.txt', text('second plan\n'));
    await pick(page, 'one/plan.txt');
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('.cm-content').innerText()).toContain('first plan');
    await typeAtEndOfFirstLine(page, ' A');
    await expect.poll(() => readFile(page, 'one/plan.txt')).toEqual(text('first plan A\n'));
    // The cloud save leaves the page with the disk write, and may reach the service after the
    // disk has it: the count starts once the service has it.
    await expect.poll(() => cloudSends('plan.txt')).toContain('first plan A\n');
    const putsBefore = service.requests.length;

    await pick(page, 'two/plan.txt');
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('.cm-content').innerText()).toContain('second plan');
    await typeAtEndOfFirstLine(page, ' B');
    await expect.poll(() => readFile(page, 'two/plan.txt')).toEqual(text('second plan B\n'));
    expect(await readFile(page, 'one/plan.txt')).toEqual(text('first plan A\n'));
    const sent = cloudSends('plan.txt', putsBefore);
    expect(sent.at(-1)).toBe('second plan B\n');
    expect(sent.filter((content) => !content.startsWith('second plan'))).toEqual([]);
  });

  it('the file shown, picked again, stays the same file: its editor keeps what was just typed, and the file gets it', async () => {
    await writeFile(page, 'three/plan.txt', text('third plan\n'));
    await pick(page, 'three/plan.txt');
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('.cm-content').innerText()).toContain('third plan');
    await page.locator('.cm-line').first().click();
    await page.keyboard.press('End');
    await page.keyboard.type(' C');
    await pick(page, 'three/plan.txt');
    await page.keyboard.press('Control+o');
    await expect.poll(() => readFile(page, 'three/plan.txt')).toEqual(text('third plan C\n'));
    expect(await page.locator('.cm-content').innerText()).toContain('third plan C');
  });

  it('a file a Save As wrote, opened with Mod-O through a new handle, shows its text and gets what is typed next', async () => {
    await writeFile(page, 'four/orig.md', text('orig\n'));
    await pick(page, 'four/orig.md');
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('.cm-content').innerText()).toContain('orig');
    await pick(page, 'four/copy.md');
    await page.keyboard.press('Control+Shift+s');
    // The page's sign that the Save As has finished: the saved text is kept on this device.
    await expect.poll(() => page.evaluate(() => localStorage.getItem('tovren.buf:orig.md'))).toBe('orig\n');
    expect(await readFile(page, 'four/copy.md')).toEqual(text('orig\n'));
    await pick(page, 'four/copy.md');
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('[role="tab"][aria-selected="true"] .tv-tab-label').innerText()).toBe('copy.md');
    expect(await page.locator('.cm-content').innerText()).toContain('orig');
    await typeAtEndOfFirstLine(page, '!');
    await expect.poll(() => readFile(page, 'four/copy.md')).toEqual(text('orig!\n'));
    expect(await readFile(page, 'four/orig.md')).toEqual(text('orig\n'));
  });

  it('a file read from disk keeps its text when the cloud holds another file of its name', async () => {
    const put = await page.evaluate(() =>
      fetch('/api/files', {
        method: 'PUT',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ path: 'TODO.md', content: 'another project\n', language: 'markdown' }),
      }).then((answer) => answer.ok),
    );
    expect(put).toBe(true);
    await writeFile(page, 'five/TODO.md', text('mine\n'));
    const requests: string[] = [];
    const noteRequest = (request: { url(): string }) => void requests.push(request.url());
    page.on('request', noteRequest);
    await pick(page, 'five/TODO.md');
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('[role="tab"][aria-selected="true"] .tv-tab-label').innerText()).toBe('TODO.md');
    // The editor asks for a cloud copy as it is built; a request the page makes once it shows comes after that one.
    await page.evaluate(() => fetch('/api/me?after-open').catch(() => null));
    await expect.poll(() => requests.some((url) => url.endsWith('/api/me?after-open'))).toBe(true);
    page.off('request', noteRequest);
    expect(requests.filter((url) => url.includes('/api/files?'))).toEqual([]);
    expect(await page.locator('.cm-content').innerText()).toContain('mine');
    expect(await readFile(page, 'five/TODO.md')).toEqual(text('mine\n'));
  });

  it('an entry of a second folder of one name opens its own file, and what is typed there reaches it alone', async () => {
    await writeFile(page, 'six/docs/guide.md', text('six guide\n'));
    await writeFile(page, 'seven/docs/guide.md', text('seven guide\n'));
    const entry = page.locator('section[aria-label="Opened folder"] [data-path="docs/guide.md"]');
    await pick(page, 'six/docs');
    await page.getByTitle('Open folder').click();
    await entry.click();
    await expect.poll(() => page.locator('.cm-content').innerText()).toContain('six guide');
    await typeAtEndOfFirstLine(page, ' A');
    await expect.poll(() => readFile(page, 'six/docs/guide.md')).toEqual(text('six guide A\n'));

    await pick(page, 'seven/docs');
    await page.getByTitle('Open folder').click();
    await entry.click();
    await expect.poll(() => page.locator('.cm-content').innerText()).toContain('seven guide');
    await typeAtEndOfFirstLine(page, ' B');
    await expect.poll(() => readFile(page, 'seven/docs/guide.md')).toEqual(text('seven guide B\n'));
    expect(await readFile(page, 'six/docs/guide.md')).toEqual(text('six guide A\n'));
  });
});

describe('keys typed a moment before', () => {
  let watched: WatchedPage;
  let page: Page;

  beforeAll(async () => {
    // A clock of the test's own, so "a moment" is the same on a slow machine.
    watched = await signedInPage(PICKERS, { fakeClock: true });
    page = watched.page;
    await writeFile(page, 'notes.txt', text('note\n'));
  });

  afterAll(async () => {
    await watched?.context.close();
    expect(watched?.errors ?? []).toEqual([]);
  });

  const editorText = () => page.locator('.cm-content').innerText();
  const tab = (label: string) => page.getByRole('tab').filter({ hasText: label });
  const activeTab = (label: string) => page.locator('[role="tab"][aria-selected="true"]').filter({ hasText: label });

  /** Types at the end of the first line, then renames the file from the explorer `ms` later. */
  async function typeThenRename(section: string, path: string, name: string, typed: string, ms: number): Promise<void> {
    await page.locator('.cm-line').first().click();
    await page.keyboard.press('End');
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await page.keyboard.type(typed);
    await page.clock.runFor(ms);
    const row = page.locator(`section[aria-label="${section}"] [data-path="${path}"]`);
    await row.hover();
    await row.getByTitle('Rename').click();
    const field = page.locator('.tv-name-input');
    await field.fill(name);
    await field.press('Enter');
    await page.clock.resume();
    await tab(name).waitFor();
  }

  /** The editor's text after leaving the file for another and coming back. */
  async function textAfterReturning(name: string): Promise<string> {
    await page.locator('section[aria-label="Sample project"] [data-path="package.json"]').click();
    await activeTab('package.json').waitFor();
    await tab(name).click();
    await activeTab(name).waitFor();
    return editorText();
  }

  it.each([
    { ms: 90, name: 'predict-a.ts', typed: ' // kept at 90 ms' },
    { ms: 520, name: 'predict-b.ts', typed: ' // kept at 520 ms' },
  ])('a rename of the sample file $ms ms after the last key keeps it', async ({ ms, name, typed }) => {
    const shown = await page.locator('section[aria-label="Sample project"] [data-path^="src/predict"]').getAttribute('data-path');
    await tab(shown!.slice(4)).click();
    await typeThenRename('Sample project', shown!, name, typed, ms);
    expect(await editorText()).toContain(typed);
    expect(await textAfterReturning(name)).toContain(typed);
  });

  it('a rename of a file opened from disk 300 ms after the last key keeps it, there and on disk', async () => {
    await pick(page, 'notes.txt');
    await page.keyboard.press('Control+o');
    await tab('notes.txt').waitFor();
    await typeThenRename('Open', 'notes.txt', 'renamed.txt', ' typed', 300);
    expect(await textAfterReturning('renamed.txt')).toContain('note typed');
    await expect.poll(() => readFile(page, 'notes.txt')).toEqual(text('note typed\n'));
  });

  it('Save As of an untitled file makes the tab the saved file, which gets what is typed next', async () => {
    await page.keyboard.press('Control+n');
    await tab('untitled-1').waitFor();
    await page.keyboard.type('draft');
    await pick(page, 'saved/draft.md');
    await page.keyboard.press('Control+Shift+s');
    await tab('draft.md').waitFor();
    await page.keyboard.type(' and more');
    await expect.poll(() => readFile(page, 'saved/draft.md')).toEqual(text('draft and more'));
    expect(await page.getByRole('tab').filter({ hasText: 'untitled-1' }).count()).toBe(0);
  });
});

/** Every dialog the page raises, answered OK or Cancel as `accept` says; for a leave question, Cancel stays. */
function answerDialogs(page: Page): { seen: { type: string; message: string }[]; accept: boolean } {
  const dialogs = { seen: [] as { type: string; message: string }[], accept: true };
  page.on('dialog', (dialog) => {
    dialogs.seen.push({ type: dialog.type(), message: dialog.message() });
    void (dialogs.accept ? dialog.accept() : dialog.dismiss());
  });
  return dialogs;
}

/**
 * Whether the page would raise the leave question now, asked of its own `beforeunload` listener
 * without leaving; like a real leave, the ask starts the save that waits for the pause.
 */
const wouldAskOnLeaving = (page: Page) =>
  page.evaluate(() => {
    const leaving = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(leaving);
    return leaving.defaultPrevented;
  });

/** The text the editor shows, line by line. */
const shownText = async (page: Page) => (await page.locator('.cm-line').allTextContents()).join('\n');
const unsavedMarks = (page: Page) => page.locator('[role="tab"][aria-selected="true"] .tv-tab-dot').count();

describe('a file another program changed or deleted', () => {
  let watched: WatchedPage;
  let page: Page;
  let dialogs: ReturnType<typeof answerDialogs>;

  beforeAll(async () => {
    watched = await signedInPage(PICKERS);
    page = watched.page;
    dialogs = answerDialogs(page);
  });

  afterAll(async () => {
    await watched?.context.close();
    expect(watched?.errors ?? []).toEqual([]);
  });

  it.each([
    { answer: 'Overwrite', accept: true, name: 'overwritten.txt', disk: 'start!?\n', unsaved: 1, versions: [] },
    { answer: 'Keep', accept: false, name: 'kept.txt', disk: 'start\noutside\n', unsaved: 0, versions: ['start!?\n'] },
  ])('through another handle, then a key: answered $answer', async ({ accept, name, disk, unsaved, versions }) => {
    const path = `changed/${name}`;
    await writeFile(page, path, text('start\n'));
    await pick(page, path);
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('[role="tab"][aria-selected="true"] .tv-tab-label').innerText()).toBe(name);
    // A save of the page's own first; its version is moments old, so the next save keeps none.
    await typeAtEndOfFirstLine(page, '!');
    await expect.poll(() => unsavedMarks(page)).toBe(1);
    await page.keyboard.press('Control+s');
    await expect.poll(() => unsavedMarks(page)).toBe(0);
    expect(await readFile(page, path)).toEqual(text('start!\n'));

    await writeFile(page, path, text('start\noutside\n'));
    await typeAtEndOfFirstLine(page, '?');
    // The bar asks inside the page; a press on it leaves the keys with the editor.
    const bar = page.locator('.tv-disk-question');
    await expect.poll(() => bar.locator('strong').textContent()).toBe(`“${name}” was changed on disk since Tovren last read or saved it.`);
    await bar.getByRole('button', { name: accept ? 'Overwrite' : "Keep the disk's text" }).click();
    await expect.poll(() => bar.count()).toBe(0);
    expect(await page.evaluate(() => !!document.activeElement?.closest('.cm-content'))).toBe(true);
    expect(dialogs.seen).toEqual([]);
    await expect.poll(() => shownText(page)).toBe(disk);
    await expect.poll(() => wouldAskOnLeaving(page)).toBe(false);
    expect(await unsavedMarks(page)).toBe(unsaved);
    expect(await readFile(page, path)).toEqual(text(disk));
    const history = await page.evaluate(
      (key) => JSON.parse(localStorage.getItem(key) ?? '[]') as { content: string }[],
      `tovren.hist:${name}`,
    );
    expect(history.map((version) => version.content)).toEqual(expect.arrayContaining(versions));
  });

  it('deleted, a key asks in the bar; kept deleted, the file stays gone until Ctrl+S writes it again, unasked', async () => {
    const path = 'deleted/notes.txt';
    await writeFile(page, path, text('start\n'));
    await pick(page, path);
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('[role="tab"][aria-selected="true"] .tv-tab-label').innerText()).toBe('notes.txt');
    await removeFile(page, path);
    await typeAtEndOfFirstLine(page, '!');
    const bar = page.locator('.tv-disk-question');
    await expect.poll(() => bar.locator('strong').textContent()).toBe('“notes.txt” was deleted on disk since Tovren last read or saved it.');
    expect(await readFile(page, path)).toBeNull();
    await bar.getByRole('button', { name: 'Keep it deleted' }).click();
    await expect.poll(() => bar.count()).toBe(0);
    await expect.poll(() => wouldAskOnLeaving(page)).toBe(false);
    expect([await readFile(page, path), await unsavedMarks(page)]).toEqual([null, 1]);

    // The next key's save writes nothing and asks nothing.
    await typeAtEndOfFirstLine(page, '?');
    await expect.poll(() => page.evaluate(() => localStorage.getItem('tovren.buf:notes.txt'))).toBe('start!?\n');
    await expect.poll(() => wouldAskOnLeaving(page)).toBe(false);
    expect([await readFile(page, path), await bar.count()]).toEqual([null, 0]);

    await page.keyboard.press('Control+s');
    await expect.poll(() => unsavedMarks(page)).toBe(0);
    expect([await readFile(page, path), await bar.count(), dialogs.seen]).toEqual([text('start!?\n'), 0, []]);
    const history = await page.evaluate(() => JSON.parse(localStorage.getItem('tovren.hist:notes.txt') ?? '[]') as { content: string }[]);
    expect(history.map((version) => version.content)).toContain('start!\n');
  });
});

describe('leaving the page', () => {
  let watched: WatchedPage;
  let page: Page;
  let dialogs: ReturnType<typeof answerDialogs>;

  // A page for each test, since each ends by leaving it.
  beforeEach(async () => {
    // A clock of the test's own: "right after typing" stays within the save pause on a slow machine.
    watched = await signedInPage(PICKERS, { fakeClock: true });
    page = watched.page;
    // Every leave question is answered by staying.
    dialogs = answerDialogs(page);
    dialogs.accept = false;
  });

  afterEach(async () => {
    await watched?.context.close();
    expect(watched?.errors ?? []).toEqual([]);
  });

  /** Opens `path` with Mod-O and types at the end of its first line, the save pause held. */
  async function typeInto(path: string, typed: string): Promise<void> {
    await writeFile(page, path, text('note\n'));
    await pick(page, path);
    await page.keyboard.press('Control+o');
    await expect.poll(() => page.locator('[role="tab"][aria-selected="true"] .tv-tab-label').innerText()).toBe(path);
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await typeAtEndOfFirstLine(page, typed);
  }

  it('a reload right after typing raises the leave question, and after staying the text reaches the disk', async () => {
    await typeInto('notes.txt', ' late');
    // Answered by staying, the reload never happens, and its wait ends with the page.
    void page.reload().catch(() => undefined);
    await expect.poll(() => dialogs.seen.map((dialog) => dialog.type)).toEqual(['beforeunload']);
    await page.clock.resume();
    await expect.poll(() => wouldAskOnLeaving(page)).toBe(false);
    expect(await readFile(page, 'notes.txt')).toEqual(text('note late\n'));
  });

  it('a reload once everything is on disk raises no leave question', async () => {
    await typeInto('notes.txt', ' done');
    // Right after typing it would ask.
    expect(await wouldAskOnLeaving(page)).toBe(true);
    await page.clock.resume();
    await expect.poll(() => wouldAskOnLeaving(page)).toBe(false);
    expect(await readFile(page, 'notes.txt')).toEqual(text('note done\n'));
    await page.reload();
    await page.waitForSelector('[data-road="main"] .cm-content');
    expect(dialogs.seen).toEqual([]);
  });
});

describe('without the pickers', () => {
  let watched: WatchedPage;
  let page: Page;

  beforeAll(async () => {
    watched = await signedInPage(NO_PICKERS);
    page = watched.page;
  });

  afterAll(async () => {
    await watched?.context.close();
    expect(watched?.errors ?? []).toEqual([]);
  });

  it('reads a file through the hidden input and saves as a download', async () => {
    expect(await page.evaluate(() => 'showOpenFilePicker' in window)).toBe(false);
    const chooser = page.waitForEvent('filechooser');
    await page.keyboard.press('Control+o');
    await (await chooser).setFiles({ name: 'picked.md', mimeType: 'text/markdown', buffer: Buffer.from('# picked\n') });
    await expect.poll(() => tabLabels(page)).toEqual(['predict.ts', 'picked.md']);
    const download = page.waitForEvent('download');
    await page.keyboard.press('Control+Shift+s');
    const saved = await download;
    const stream = await saved.createReadStream();
    const chunks: Buffer[] = [];
    for await (const chunk of stream) chunks.push(chunk as Buffer);
    expect([saved.suggestedFilename(), Buffer.concat(chunks).toString()]).toEqual(['picked.md', '# picked\n']);
    expect(await page.locator('[role="dialog"]').count()).toBe(0);
  });
});
