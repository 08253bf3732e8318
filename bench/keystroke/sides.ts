// One typing page in one engine, driven the same way whatever the engine: headless Chromium
// through playwright-core, or the bare WebKitGTK floor program through WebKitWebDriver.
import { chromium, type Browser, type CDPSession, type Page } from 'playwright-core';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../../tests/e2e/web/browser';
import { Keys, startHost, waitForPage, type Driver } from '../../tests/e2e/desktop/webdriver';
import type { CpuProfile } from './cpuProfile';
import { longestMainThreadTask, type TraceEvent } from './longestTask';

export interface Figures {
  framed: number[];
  painted: number[];
}

export interface Side {
  /** Types one character ("\n" is Enter) and answers once the probe has timed it. */
  type(ch: string): Promise<void>;
  figures(): Promise<Figures>;
  /** The CPU profile since the page was ready, where the engine gives one. */
  profile(): Promise<CpuProfile | null>;
  /** The longest task of the page's main thread since it was ready, in ms, where the engine traces one. */
  longestTask(): Promise<number | null>;
  close(): Promise<void>;
}

const WAIT_MS = 30_000;
const readFigures = () => ({ framed: window.keystrokeProbe.framed, painted: window.keystrokeProbe.painted });

async function until(check: () => Promise<boolean>, what: string): Promise<void> {
  for (const deadline = Date.now() + WAIT_MS; !(await check()); await new Promise((r) => setTimeout(r, 5))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}

/** Its own browser, so each page has a renderer and a main thread to itself. */
export async function chromiumSide(url: string): Promise<Side> {
  const browser: Browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS });
  try {
    const page: Page = await browser.newPage({ viewport: { width: 1140, height: 720 } });
    await page.goto(url);
    await page.waitForFunction(() => window.keystrokeProbe?.ready(), null, { timeout: WAIT_MS });
    await page.evaluate(() => window.keystrokeProbe.caretAtLineEnd(window.keystrokeProbe.lines / 2));
    await page.waitForFunction(() => window.keystrokeProbe.settled(), null, { timeout: WAIT_MS });
    const cdp: CDPSession = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
    const trace: TraceEvent[] = [];
    cdp.on('Tracing.dataCollected', ({ value }) => trace.push(...(value as unknown as TraceEvent[])));
    // Only the tasks of each thread, and the names of the threads.
    await cdp.send('Tracing.start', { transferMode: 'ReportEvents', traceConfig: { includedCategories: ['toplevel', '__metadata'] } });
    let typed = 0;
    return {
      async type(ch) {
        typed += 1;
        await (ch === '\n' ? page.keyboard.press('Enter') : page.keyboard.type(ch));
        await page.waitForFunction((count) => window.keystrokeProbe.painted.length >= count, typed, {
          polling: 5,
          timeout: WAIT_MS,
        });
      },
      figures: () => page.evaluate(readFigures),
      profile: async () => (await cdp.send('Profiler.stop')).profile as CpuProfile,
      async longestTask() {
        const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
        await cdp.send('Tracing.end');
        await complete;
        return longestMainThreadTask(trace);
      },
      close: () => browser.close(),
    };
  } catch (error) {
    await browser.close();
    throw error;
  }
}

/** The floor program under its own WebKitWebDriver, with the page loaded over loopback HTTP. */
export async function webkitSide(url: string, floor: string): Promise<Side> {
  const driver: Driver = await startHost({ binary: floor });
  const { session } = driver;
  try {
    await waitForPage(session);
    await session.navigate(url);
    await until(() => session.execute<boolean>('return !!window.keystrokeProbe?.ready()'), 'the editor');
    await session.execute('window.keystrokeProbe.caretAtLineEnd(window.keystrokeProbe.lines / 2)');
    await until(() => session.execute<boolean>('return window.keystrokeProbe.settled()'), 'the page to settle');
    let typed = 0;
    return {
      async type(ch) {
        typed += 1;
        await session.pressKeys(ch === '\n' ? Keys.Enter : ch);
        await until(
          () => session.execute<boolean>('return window.keystrokeProbe.painted.length >= arguments[0]', [typed]),
          'the key to be painted',
        );
      },
      figures: () => session.execute<Figures>(`return (${readFigures.toString()})()`),
      profile: async () => null,
      longestTask: async () => null,
      close: () => driver.stop(),
    };
  } catch (error) {
    await driver.stop();
    throw error;
  }
}
