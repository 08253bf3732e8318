// The Sync panel of the hosted web app in Chromium: connecting GitHub goes through the service
// and back, and the panel then shows the connection and takes the mark out of the address; a
// pull replaces the file with the repository's text, and what was typed while it was under way
// stays in the file's history.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { SESSION_COOKIE, startHostedService } from '../../servers/hostedService.mjs';
import { launchBrowser, openPage, requireDist, signIn, type WatchedPage } from './browser';

describe('the Sync panel in the browser', () => {
  let service: Awaited<ReturnType<typeof startHostedService>>;
  let browser: Browser;
  let watched: WatchedPage;
  beforeAll(async () => {
    service = await startHostedService({ distDir: requireDist() });
    browser = await launchBrowser();
    watched = await openPage(browser, { viewport: { width: 380, height: 760 } });
    await signIn(watched.page, service);
  });
  afterAll(async () => {
    service?.setAnswerHook(undefined);
    await watched?.context.close();
    await browser?.close();
    await service?.close();
    expect(watched?.errors ?? []).toEqual([]);
  });

  it('Connect GitHub asks, goes through the service and comes back connected without the mark', async () => {
    const { page } = watched;
    await page.goto(`${service.url}/app`);
    await page.click('[aria-label="cloud"]');
    const questions: string[] = [];
    page.once('dialog', (dialog) => {
      questions.push(dialog.message());
      void dialog.accept();
    });
    await page.click('text=Connect GitHub');
    await page.waitForURL((url) => url.searchParams.get('github') === 'connected');
    expect(questions[0]?.startsWith('Connect GitHub for sync?\n\n')).toBe(true);
    await page.click('[aria-label="cloud"]');
    await page.waitForSelector('text=✓ @octo');
    await page.waitForFunction(() => !new URL(location.href).searchParams.has('github'));
    expect(new URL(page.url()).pathname + new URL(page.url()).search).toBe('/app');
    // The page is a phone's width: nothing sticks out sideways.
    expect(await page.evaluate(() => document.scrollingElement!.scrollWidth <= window.innerWidth)).toBe(true);
  });

  it('a pull keeps the line typed while it was under way as a version', { timeout: 120_000 }, async () => {
    const { page, context } = watched;
    const PULLED = "// the repository's text\n";
    await page.setViewportSize({ width: 1140, height: 720 });
    // No automatic push: it would send the typed text to the repository before the pull.
    await context.addInitScript(() => localStorage.setItem('tovren.autoSync', 'false'));
    const token = (await context.cookies()).find((cookie) => cookie.name === SESSION_COOKIE)!.value;
    Object.assign(service.account(token).github, {
      connected: true,
      repo: { owner: 'octo', name: 'notes', branch: 'main' },
      remote: new Map([['src/predict.ts', { content: PULLED, language: 'typescript' }]]),
    });
    await page.goto(`${service.url}/app`);
    await page.waitForSelector('[data-road="main"] .cm-content');
    const typeAtEnd = async (text: string) => {
      await page.locator('.cm-content').click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type(text);
    };
    await typeAtEnd('// before the pull');
    await page.waitForFunction(() => localStorage.getItem('tovren.hist:src/predict.ts')?.includes('// before the pull'));

    let release!: () => void;
    const pullAsked = new Promise<void>((asked) =>
      service.setAnswerHook((request) =>
        request.path === '/api/github/pull'
          ? new Promise<undefined>((resolve) => {
              release = () => resolve(undefined);
              asked();
            })
          : undefined,
      ),
    );
    await page.click('[aria-label="cloud"]');
    page.once('dialog', (dialog) => void dialog.accept());
    await page.click('button:text-is("Pull")');
    await pullAsked;
    await page.click('[aria-label="files"]');
    await typeAtEnd('\n// typed meanwhile');
    // The typed line reaches the cloud copy before the pull answers.
    await vi.waitFor(() => expect(service.account(token).files.get('src/predict.ts')?.content).toMatch(/typed meanwhile$/), {
      timeout: 30_000,
    });
    release();
    await page.waitForFunction(
      (pulled) => [...document.querySelectorAll('.cm-content .cm-line')].map((line) => line.textContent).join('\n') === pulled,
      PULLED,
    );

    const versions = await page.evaluate(() =>
      (JSON.parse(localStorage.getItem('tovren.hist:src/predict.ts') ?? '[]') as { content: string }[]).map((s) => s.content),
    );
    expect(versions.at(-1)).toMatch(/\/\/ before the pull\n\/\/ typed meanwhile$/);
  });
});
