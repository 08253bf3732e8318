// @vitest-environment node
// The disk write of a save of a 10,000-line file with a handle, which reads the file first to find
// a change another program made, against the write alone: in headless Chromium through a handle of
// the origin's private file system, and in the desktop host through the shell's fs module.
// - Chromium: the save fixture's page times the pipeline's disk write (`writeInTurn`: its read,
//   its check and its write), then beside it the back-end's `readOnDisk` and `saveFile` alone.
// - Desktop host (build/tovren-testhooks, whose dialogs answer from a file, or TOVREN_HOST; needs a
//   display and WebKitWebDriver): a key typed in the real window makes the editor's save, and the
//   page's calls to the host are timed where they cross the bridge: the save's read and its write,
//   and the whole from the read's call to the write's answer. The page is as busy as a user's.
// Run with: npx vitest bench --run --config bench/vitest.config.ts bench/saveDisk.bench.ts
// Goal: a save within 1.3× of the write alone. The figures that count are printed at the end.
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser } from 'playwright-core';
import { afterAll, bench, describe } from 'vitest';
import { launchBrowser } from '../tests/e2e/web/browser';
import { serveFolder } from '../tests/e2e/web/fixtures/serveFixture';
import { Keys, startHost, waitForPage, type Session } from '../tests/e2e/desktop/webdriver';
import { largeSource, LINES } from './fixtures/keystrokeProbe';
import type { DiskTimes } from './fixtures/save/main';

const SAVES = 30;
const GOAL = 1.3;
const host = process.env.TOVREN_HOST ?? fileURLToPath(new URL('../build/tovren-testhooks', import.meta.url));
const rows: string[] = [];

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// WebKit's clock counts whole milliseconds.
const ms = (value: number) => `${value.toFixed(1)} ms`;

/** One row of the table: medians of each part, and of the saves' ratios to the write alone beside them. */
function row(engine: string, times: DiskTimes[]): string {
  const of = (part: keyof DiskTimes) => median(times.map((time) => time[part]));
  const ratio = median(times.map((time) => time.save / time.write));
  return (
    `  ${engine.padEnd(13)} ${ms(of('read')).padStart(10)} ${ms(of('write')).padStart(12)} ${ms(of('save')).padStart(11)}` +
    `   ${ratio.toFixed(2)}×${ratio > GOAL ? ' (over the goal)' : ''}`
  );
}

afterAll(() => {
  const head = `  ${''.padEnd(13)} ${'read'.padStart(10)} ${'write'.padStart(12)} ${'whole save'.padStart(11)}   save / write alone`;
  console.log(
    [
      `Disk write of a save of a 10,000-line file with a handle, medians of ${SAVES} saves (goal: save ≤ ${GOAL}× the write alone);`,
      '  Chromium times the read and the write on their own beside each save, the desktop host those of each save:',
      head,
      ...rows,
    ].join('\n'),
  );
});

// In the host's page: each save's read and write of the file, timed where they cross the bridge,
// from the call to the host's answer; the whole save from its read's call to its write's answer.
const WATCH_BRIDGE = `
  const path = arguments[0];
  const saves = (window.__diskSaves = []);
  let read = null;
  const start = (command) => '{"cmd":"plugin:fs|' + command + '","args":{"path":' + JSON.stringify(path);
  const [READ, WRITE] = [start('read_text_file'), start('write_text_file')];
  const proto = Object.getPrototypeOf(window.webkit.messageHandlers.tovren);
  const post = proto.postMessage;
  proto.postMessage = function (message) {
    const begun = performance.now();
    const answer = post.call(this, message);
    if (typeof message !== 'string') return answer;
    if (message.startsWith(READ)) answer.then(() => (read = { begun, done: performance.now() }), () => {});
    else if (message.startsWith(WRITE) && read) {
      const taken = read;
      read = null;
      answer.then(() => {
        const done = performance.now();
        saves.push({ save: done - taken.begun, read: taken.done - taken.begun, write: done - begun });
      }, () => {});
    }
    return answer;
  };
`;

async function openLargeFile(session: Session): Promise<void> {
  await session.waitFor('return document.querySelector("[aria-label=Explorer] [title=\'Open folder\']")', 'the explorer');
  await session.click(await session.find('[aria-label=Explorer] [title="Open folder"]'));
  await session.waitFor('return document.querySelector("section[aria-label=\'Opened folder\'] [data-path]")', 'the opened folder');
  await session.execute(
    '[...document.querySelectorAll("section[aria-label=\'Opened folder\'] [data-path]")].find((r) => r.querySelector(".tv-row-label")?.textContent === "large.ts").click()',
  );
  await session.waitFor('return document.querySelector(".cm-content > .cm-line")?.textContent === "export interface Row0 {"', 'the opened file');
}

describe('the disk write of a save of a 10,000-line file with a handle', () => {
  bench(
    'Chromium',
    async () => {
      const fixture = await serveFolder(fileURLToPath(new URL('./fixtures/save', import.meta.url)));
      let browser: Browser | undefined;
      try {
        browser = await launchBrowser();
        const page = await browser.newPage();
        await page.goto(`${fixture.url}?t=${Date.now()}`);
        await page.waitForFunction(() => window.saveProbe !== undefined);
        await page.evaluate(() => window.saveProbe.openOnDisk());
        const times: DiskTimes[] = [];
        for (let i = 0; i < SAVES; i++) times.push(await page.evaluate(() => window.saveProbe.timedDiskSave()));
        rows.push(row('Chromium', times));
      } finally {
        await browser?.close();
        await fixture.close();
      }
    },
    { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 },
  );

  bench(
    'desktop host',
    async () => {
      if (!process.env.DISPLAY || !existsSync(host)) {
        rows.push(`  desktop host: not run (${process.env.DISPLAY ? `no host at ${host}` : 'no display'})`);
        return;
      }
      const outside = mkdtempSync(join(tmpdir(), 'tovren-save-disk-'));
      const folder = join(outside, 'proj');
      const file = join(folder, 'large.ts');
      const answers = join(outside, 'dialog-answers.json');
      mkdirSync(folder);
      writeFileSync(file, largeSource(LINES));
      writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: folder }]));
      const driver = await startHost({ binary: host, env: { TOVREN_TEST_DIALOG_ANSWERS: answers } });
      try {
        const { session } = driver;
        await waitForPage(session);
        await openLargeFile(session);
        await session.execute(WATCH_BRIDGE, [file]);
        await session.click(await session.find('.cm-content > .cm-line:first-child'));
        await session.pressKeys(Keys.End);
        const times: DiskTimes[] = [];
        for (let i = 0; i < SAVES; i++) {
          await session.type(' ');
          times.push(await session.waitFor<DiskTimes>(`return window.__diskSaves[${i}]`, `save ${i + 1}`));
        }
        rows.push(row('desktop host', times));
      } finally {
        await driver.stop();
        rmSync(outside, { recursive: true, force: true });
      }
    },
    { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 },
  );
});
