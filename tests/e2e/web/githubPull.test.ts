// A GitHub pull in Chromium while the user keeps typing: the pull replaces the file with the
// repository's text, and what was typed while it was under way stays in the file's history.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { SESSION_COOKIE, startHostedService } from '../../servers/hostedService.mjs';
import { launchBrowser, openPage, requireDist, signIn, type WatchedPage } from './browser';

const PULLED = '// the repository\'s text\n';

describe('a pull while typing', () => {
  let service: Awaited<ReturnType<typeof startHostedService>>;
  let browser: Browser;
  let watched: WatchedPage;
  beforeAll(async () => {
    service = await startHostedService({ distDir: requireDist() });
    browser = await launchBrowser();
    watched = await openPage(browser, { viewport: { width: 1140, height: 720 } });
    await signIn(watched.page, service);
    // No automatic push: it would send the typed text to the repository before the pull.
    await watched.context.addInitScript(() => localStorage.setItem('tovren.autoSync', 'false'));
  });
  afterAll(async () => {
    service?.setAnswerHook(undefined);
    await watched?.context.close();
    await browser?.close();
    await service?.close();
    expect(watched?.errors ?? []).toEqual([]);
  });

  it('keeps the line typed while the pull was under way as a version', { timeout: 120_000 }, async () => {
    const { page } = watched;
    const token = (await watched.context.cookies()).find((cookie) => cookie.name === SESSION_COOKIE)!.value;
    Object.assign(service.account(token).github, {
      connected: true,
      repo: { owner: 'octo', name: 'notes', branch: 'main' },
      remote: new Map([['src/predict.ts', { content: PULLED, language: 'typescript' }]]),
    });
    await page.goto(`${service.url}/app`);
    await page.waitForSelector('[data-road="main"] .cm-content');
    const versions = () =>
      page.evaluate(() =>
        (JSON.parse(localStorage.getItem('tovren.hist:src/predict.ts') ?? '[]') as { content: string }[]).map((s) => s.content),
      );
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
    page.once('dialog', (dialog) => void dialog.accept());
    await page.keyboard.press('Control+k');
    await page.getByRole('dialog', { name: 'Command palette' }).waitFor();
    await page.keyboard.type('Pull from GitHub');
    await page.keyboard.press('Enter');
    await pullAsked;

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

    const kept = await versions();
    expect(kept.at(-1)).toMatch(/\/\/ before the pull\n\/\/ typed meanwhile$/);
  });
});
