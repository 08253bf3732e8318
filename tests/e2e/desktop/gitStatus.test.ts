// A folder opened through the palette's folder dialog that is a git repository gets its status in the
// status bar; without git on the search path the status stays empty and the bar keeps its
// fallback branch.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { Keys, useHost, type Session } from './webdriver';

const BRANCH = '.tv-status .tv-branch';

/** A repository on branch "feature-x" with one committed file changed on disk, and a dialog script that picks it. */
function repositoryFixture() {
  const root = mkdtempSync(join(tmpdir(), 'tovren-git-status-'));
  const repo = join(root, 'proj');
  mkdirSync(repo);
  const git = (...args: string[]) => execFileSync('git', args, { cwd: repo, stdio: 'ignore' });
  git('init', '-q', '-b', 'feature-x');
  git('config', 'user.email', 'test@example.com');
  git('config', 'user.name', 'Test');
  writeFileSync(join(repo, 'notes.txt'), 'one\ntwo\n');
  git('add', 'notes.txt');
  git('commit', '-q', '-m', 'First');
  writeFileSync(join(repo, 'notes.txt'), 'one\ntwo\nthree\n');
  const answers = join(root, 'answers.json');
  writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: repo }]));
  return { root, repo, answers, remove: () => rmSync(root, { recursive: true, force: true }) };
}

const branchText = (session: Session) =>
  session.execute<string | null>('const e = document.querySelector(arguments[0]); return e && e.textContent', [BRANCH]);

/** Runs the palette's "Open Folder…", which asks the folder dialog; the test script answers it. */
async function openFolderThroughDialog(session: Session) {
  await session.click(await session.find('.tv-palette-button'));
  await session.waitFor('return document.activeElement?.classList.contains("tv-palette-input")', 'the focused palette input');
  await session.type('Open Folder');
  await session.pressKeys(Keys.Enter);
  await session.waitFor('return !document.querySelector(".tv-palette")', 'the palette to close');
}

describe('a repository folder', () => {
  const fixture = repositoryFixture();
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: fixture.answers } });
  afterAll(fixture.remove);

  it('gets its branch into the status bar once opened', async () => {
    const session = host().session;
    expect(await branchText(session)).toBe('⎇main ↑2');
    await openFolderThroughDialog(session);
    await session.waitFor(`return document.querySelector('${BRANCH}')?.textContent === '⎇feature-x'`, 'the repository branch');
  });
});

describe('without git on the search path', () => {
  const fixture = repositoryFixture();
  // The driver is found through this folder; git is not.
  const bin = join(fixture.root, 'bin');
  mkdirSync(bin);
  symlinkSync(execFileSync('sh', ['-c', 'command -v WebKitWebDriver'], { encoding: 'utf8' }).trim(), join(bin, 'WebKitWebDriver'));
  const host = useHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: fixture.answers, PATH: bin } });
  afterAll(fixture.remove);

  it('the status request fails and the bar keeps its fallback branch', async () => {
    const session = host().session;
    await openFolderThroughDialog(session);
    // The same request as the page's shows that the host cannot run git here.
    const answer = await session.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       window.__TOVREN_INTERNALS__.invoke('git_status', { repo: arguments[0] }).then(
         () => done('resolved'), (error) => done(String(error)));`,
      [fixture.repo],
    );
    expect(answer).toMatch(/^failed to run git: /);
    expect(await branchText(session)).toBe('⎇main ↑2');
  });
});
