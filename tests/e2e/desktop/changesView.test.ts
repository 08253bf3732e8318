// The Changes view of the real host on a real repository: the changed files with git's statuses
// and counts, the rows of added and deleted files, hunk navigation over lines that wrap, and commit
// and push from the commit box, with a push the remote rejects and a commit with nothing staged;
// and the same view of a folder inside a repository, within the home folder and outside it.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { whenRowStill, wrappingLine, type RowPlacement } from '../hunkCentring';
import { Keys, useHost, type Session } from './webdriver';

const gitEnv = { GIT_CONFIG_NOSYSTEM: '1', GIT_TERMINAL_PROMPT: '0' };

const lines = (count: number, change: (i: number) => string | null = () => null) =>
  Array.from({ length: count }, (_, i) => change(i) ?? `line ${i + 1}`).join('\n') + '\n';

/**
 * A repository with a bare remote it tracks, then on disk: a modified top-level file, a modified
 * long file of wrapping lines with two far-apart hunks, a deleted file, a rename staged with
 * git mv, an added file staged and an untracked file.
 */
function repositoryFixture() {
  const root = mkdtempSync(join(tmpdir(), 'tovren-changes-'));
  const repo = join(root, 'project');
  const remote = join(root, 'remote.git');
  const git = (cwd: string, ...args: string[]) =>
    execFileSync('git', args, { cwd, env: { ...process.env, ...gitEnv, HOME: root }, encoding: 'utf8', stdio: 'pipe' }).trim();
  mkdirSync(repo);
  git(root, 'init', '-q', '--bare', '-b', 'main', remote);
  git(repo, 'init', '-q', '-b', 'main');
  git(repo, 'config', 'user.name', 'Test User');
  git(repo, 'config', 'user.email', 'test@example.com');
  writeFileSync(join(repo, 'README.md'), '# Project\nFirst words.\n');
  mkdirSync(join(repo, 'docs'));
  writeFileSync(join(repo, 'docs', 'long.txt'), lines(200, (i) => wrappingLine(i)));
  writeFileSync(join(repo, 'old.txt'), 'gone one\ngone two\n');
  writeFileSync(join(repo, 'a.txt'), 'alpha\n');
  git(repo, 'add', '.');
  git(repo, 'commit', '-q', '-m', 'First');
  git(repo, 'remote', 'add', 'origin', remote);
  git(repo, 'push', '-q', '-u', 'origin', 'main');

  writeFileSync(join(repo, 'README.md'), '# Project\nBetter words.\nMore.\n');
  writeFileSync(join(repo, 'docs', 'long.txt'), lines(200, (i) => wrappingLine(i, i === 40 || i === 170 ? 'edits' : 'words')));
  unlinkSync(join(repo, 'old.txt'));
  git(repo, 'mv', 'a.txt', 'b.txt');
  writeFileSync(join(repo, 'three.txt'), 'one\ntwo\nthree\n');
  git(repo, 'add', 'three.txt');
  writeFileSync(join(repo, 'notes.txt'), 'untracked\n');

  const answers = join(root, 'answers.json');
  writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: repo }]));
  return { root, repo, remote, answers, git, remove: () => rmSync(root, { recursive: true, force: true }) };
}

/**
 * A repository in the host's home whose folder src is the one opened, with a changed file in src
 * and one at the top, whose name a file under src has too.
 */
function subfolderFixture() {
  const home = mkdtempSync(join(tmpdir(), 'tovren-subfolder-'));
  const repo = join(home, 'work-repo');
  const git = (...args: string[]) =>
    execFileSync('git', args, { cwd: repo, env: { ...process.env, ...gitEnv, HOME: home }, stdio: 'pipe' });
  mkdirSync(join(repo, 'src'), { recursive: true });
  git('init', '-q', '-b', 'main');
  git('config', 'user.name', 'Test User');
  git('config', 'user.email', 'test@example.com');
  writeFileSync(join(repo, 'README.md'), '# Work\n');
  writeFileSync(join(repo, 'src', 'README.md'), 'the folder\'s own\n');
  writeFileSync(join(repo, 'src', 'app.txt'), 'alpha\nbeta\ngamma\n');
  git('add', '.');
  git('commit', '-q', '-m', 'First');
  writeFileSync(join(repo, 'README.md'), '# Work\nMore.\n');
  writeFileSync(join(repo, 'src', 'app.txt'), 'alpha\nbeta, edited\ngamma\n');

  const answers = join(home, 'answers.json');
  writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: join(repo, 'src') }]));
  return { home, answers, remove: () => rmSync(home, { recursive: true, force: true }) };
}

/**
 * A repository whose folder src is the one opened, in `home` or outside any home, with files
 * changed beside src (one in a folder of its own), one deleted, one new and not yet added, and in
 * src one changed file and one whose text is not UTF-8.
 */
function besideFixture(inHome: boolean) {
  const root = mkdtempSync(join(tmpdir(), 'tovren-beside-'));
  const home = inHome ? join(root, 'home') : undefined;
  const repo = join(home ?? root, 'repo');
  const git = (...args: string[]) =>
    spawnSync('git', args, { cwd: repo, env: { ...process.env, ...gitEnv, HOME: root }, encoding: 'utf8' });
  mkdirSync(join(repo, 'src'), { recursive: true });
  mkdirSync(join(repo, 'lib'));
  git('init', '-q', '-b', 'main');
  git('config', 'user.name', 'Test User');
  git('config', 'user.email', 'test@example.com');
  writeFileSync(join(repo, 'README.md'), '# Beside\nFirst words.\n');
  writeFileSync(join(repo, 'lib', 'b.txt'), 'one\ntwo\n');
  writeFileSync(join(repo, 'old.txt'), 'gone one\ngone two\n');
  writeFileSync(join(repo, 'src', 'app.txt'), 'alpha\nbeta\n');
  writeFileSync(join(repo, 'src', 'latin1.txt'), Buffer.from('caf\xE9\n', 'latin1'));
  git('add', '.');
  git('commit', '-q', '-m', 'First');
  writeFileSync(join(repo, 'README.md'), '# Beside\nBetter words.\n');
  writeFileSync(join(repo, 'lib', 'b.txt'), 'one\nthree\n');
  unlinkSync(join(repo, 'old.txt'));
  writeFileSync(join(repo, 'NOTES.md'), 'new notes\n');
  writeFileSync(join(repo, 'src', 'app.txt'), 'alpha\nbeta, edited\n');
  writeFileSync(join(repo, 'src', 'latin1.txt'), Buffer.from('caf\xE9 cr\xE8me\n', 'latin1'));

  /** The lines that git's diff of the file removes and adds, in order; a new file against nothing. */
  const gitLines = (path: string) => {
    const tracked = git('ls-files', '--error-unmatch', '--', path).status === 0;
    const diff = git('diff', ...(tracked ? ['HEAD', '--', path] : ['--no-index', '--', '/dev/null', path])).stdout;
    const body = diff.split('\n').slice(diff.split('\n').findIndex((line) => line.startsWith('@@')));
    const marked = (sign: string) => body.filter((line) => line.startsWith(sign)).map((line) => line.slice(1));
    return { removed: marked('-'), added: marked('+') };
  };

  const answers = join(root, 'answers.json');
  writeFileSync(answers, JSON.stringify([{ kind: 'open', answer: join(repo, 'src') }]));
  return { home, answers, gitLines, remove: () => rmSync(root, { recursive: true, force: true }) };
}

interface ListedRow {
  label: string;
  title: string;
  staged: boolean;
  status: string;
  color: string;
  counts: string;
}

const listedRows = (session: Session) =>
  session.execute<ListedRow[]>(`return [...document.querySelectorAll('.tv-change-row')].map((row) => ({
    label: row.querySelector('.tv-change-label').textContent,
    title: row.querySelector('.tv-change-label').title,
    staged: !!row.querySelector('.tv-change-staged'),
    status: row.querySelector('.tv-change-status').textContent,
    color: row.querySelector('.tv-change-status').style.color,
    counts: [...row.querySelectorAll('.tv-add, .tv-del')].map((e) => e.textContent).join(' '),
  }))`);

/** The rows of the diff in the split layout: each side's number, sign and text, null for a filler. */
const diffRows = (session: Session) =>
  session.execute<(({ no: string; sign: string; text: string } | null)[])[]>(`
    return [...document.querySelectorAll('.tv-diff-rows [data-hunk-row]')].map((row) =>
      [...row.querySelectorAll('.tv-diff-line')].map((line) => line.classList.contains('tv-diff-filler') ? null : {
        no: line.querySelector('.tv-diff-no').textContent,
        sign: line.querySelector('.tv-diff-sign').textContent,
        text: line.querySelector('.tv-diff-text').textContent,
      }));`);

const text = (session: Session, css: string) =>
  session.execute<string | null>('const e = document.querySelector(arguments[0]); return e && e.textContent', [css]);

/** A script that is true once a row of the diff holds the line. */
const shows = (line: string) =>
  `return [...document.querySelectorAll('.tv-diff-rows .tv-diff-text')].some((e) => e.textContent === ${JSON.stringify(line)})`;

/** Where the row is once it has come to rest. */
const whenStill = (session: Session, row: number) =>
  session.executeAsync<RowPlacement>(`(${whenRowStill.toString()})(arguments[0]).then(arguments[1])`, [row]);

async function selectFile(session: Session, label: string) {
  await session.execute(
    `[...document.querySelectorAll('.tv-change-row')].find((row) => row.querySelector('.tv-change-label').textContent === arguments[0]).click()`,
    [label],
  );
  await session.waitFor(`return document.querySelector('.tv-diff-file')?.textContent === ${JSON.stringify(label)}`, `${label} selected`);
}

async function openFolderAndChanges(session: Session, rows: number) {
  await session.click(await session.find('.tv-palette-button'));
  await session.waitFor('return document.activeElement?.classList.contains("tv-palette-input")', 'the palette input');
  await session.type('Open Folder');
  await session.pressKeys(Keys.Enter);
  await session.waitFor('return document.querySelector(".tv-status .tv-branch")?.textContent === "⎇main"', 'the repository status');
  await session.click(await session.find('.tv-rail-item[aria-label="scm"]'));
  await session.waitFor(`return document.querySelectorAll(".tv-change-row").length === ${rows}`, `${rows} changed files`);
}

async function commitWith(session: Session, message: string) {
  const before = await text(session, '.tv-commit-result');
  await session.click(await session.find('.tv-commit-message'));
  await session.type(message);
  await session.pressKeys(Keys.Enter);
  await session.waitFor(
    `const result = document.querySelector('.tv-commit-result');
     return !document.querySelector('.tv-commit-message').disabled && result && result.textContent !== ${JSON.stringify(before)}`,
    'the commit to answer',
    30_000,
  );
  return (await text(session, '.tv-commit-result'))!;
}

describe('the Changes view on a real repository', () => {
  const fixture = repositoryFixture();
  const host = useHost({ env: { ...gitEnv, TOVREN_TEST_DIALOG_ANSWERS: fixture.answers } });
  afterAll(fixture.remove);

  it('lists every changed file with its status, staged mark and git counts', async () => {
    const { session } = host();
    await openFolderAndChanges(session, 6);

    expect(await text(session, '.tv-changes-title h2')).toBe('SOURCE CONTROL');
    expect(await text(session, '.tv-changes-branch')).toBe('⎇ main');
    expect(await text(session, '.tv-changes-count')).toBe('CHANGES · 6');
    expect(await listedRows(session)).toEqual([
      { label: 'README.md', title: 'README.md', staged: false, status: 'M', color: 'rgb(217, 161, 59)', counts: '+2 −1' },
      { label: 'b.txt', title: 'b.txt', staged: true, status: 'R', color: 'rgb(106, 168, 255)', counts: '' },
      { label: 'long.txt', title: 'docs/long.txt', staged: false, status: 'M', color: 'rgb(217, 161, 59)', counts: '+2 −2' },
      { label: 'old.txt', title: 'old.txt', staged: false, status: 'D', color: 'var(--del)', counts: '−2' },
      { label: 'three.txt', title: 'three.txt', staged: true, status: 'A', color: 'var(--add)', counts: '+3' },
      { label: 'notes.txt', title: 'notes.txt', staged: false, status: '?', color: 'var(--dim)', counts: '' },
    ]);
    expect(await text(session, '.tv-changes-title .tv-totals')).toBe('+7 −5');
    expect(await text(session, '.tv-diff-footer')).toContain('6 files changed');
    // The first file is shown by itself, HEAD against the file on disk.
    expect(await text(session, '.tv-diff-file')).toBe('README.md');
    await session.waitFor('return document.querySelectorAll(".tv-diff-rows [data-hunk-row]").length > 0', 'the first diff');
    expect(await diffRows(session)).toEqual([
      [{ no: '1', sign: '', text: '# Project' }, { no: '1', sign: '', text: '# Project' }],
      [{ no: '2', sign: '−', text: 'First words.' }, { no: '2', sign: '+', text: 'Better words.' }],
      [null, { no: '3', sign: '+', text: 'More.' }],
      [{ no: '3', sign: '', text: '' }, { no: '4', sign: '', text: '' }],
    ]);
  });

  it('shows an added file as its added lines and a deleted file as its removed lines only', async () => {
    const { session } = host();
    await selectFile(session, 'three.txt');
    // The previous file's rows stay until the new pair arrives.
    await session.waitFor(shows('three'), 'the added rows');
    const added = await diffRows(session);
    expect(added.filter(([left, right]) => left === null && right?.sign === '+').map(([, right]) => right!.text)).toEqual([
      'one',
      'two',
      'three',
    ]);
    // Besides them only the empty line after the final line break, unchanged.
    expect(added).toHaveLength(4);
    expect(await text(session, '.tv-diff-header .tv-totals')).toBe('+3 −0');

    await selectFile(session, 'old.txt');
    await session.waitFor(shows('gone one'), 'the removed rows');
    const removed = await diffRows(session);
    expect(removed.filter(([left, right]) => right === null && left?.sign === '−').map(([left]) => left!.text)).toEqual([
      'gone one',
      'gone two',
    ]);
    expect(removed).toHaveLength(3);
  });

  it('walks the hunks of a file of wrapping lines, wrapping at both ends and centring each', async () => {
    const { session } = host();
    const position = (expected: string) =>
      session.waitFor(`return document.querySelector('.tv-hunk-position')?.textContent === '${expected}'`, `position ${expected}`);
    const expectCentred = async (row: number) => {
      const placement = await whenStill(session, row);
      const { centre, top, bottom } = placement;
      const where = `row ${row} at ${JSON.stringify(placement)}`;
      // The lines wrap: the row is more than one line high.
      expect(bottom - top, where).toBeGreaterThan(22);
      expect(Math.abs((top + bottom) / 2 - centre), where).toBeLessThanOrEqual(2);
    };

    // "Next change" pressed the moment the file's rows come in, before the page has settled.
    await session.execute(
      `const area = document.querySelector('.tv-diff-rows');
       const watch = new MutationObserver(() => {
         if (area.querySelectorAll('[data-hunk-row]').length !== 201) return;
         watch.disconnect();
         document.querySelector('.tv-hunk-arrow[title="Next change"]').click();
       });
       watch.observe(area, { childList: true, subtree: true });
       [...document.querySelectorAll('.tv-change-row')].find((row) => row.querySelector('.tv-change-label').textContent === 'long.txt').click();`,
    );
    await position('2 / 2');
    await expectCentred(170);

    const next = await session.find('.tv-hunk-arrow[title="Next change"]');
    const previous = await session.find('.tv-hunk-arrow[title="Previous change"]');
    for (const [arrow, expected, row] of [
      [next, '1 / 2', 40],
      [previous, '2 / 2', 170],
      [previous, '1 / 2', 40],
    ] as const) {
      await session.click(arrow);
      await position(expected);
      await expectCentred(row);
    }
  });

  it('commits what is staged and pushes it to the upstream', async () => {
    const { session } = host();
    const result = await commitWith(session, 'Rename and add');
    const hash = fixture.git(fixture.repo, 'rev-parse', '--short', 'HEAD');
    expect(result).toBe(`Committed ${hash} · pushed`);
    expect(await session.execute('return document.querySelector(".tv-commit-message").value')).toBe('');
    expect(fixture.git(fixture.repo, 'log', '-1', '--format=%s')).toBe('Rename and add');
    expect(fixture.git(fixture.remote, 'rev-parse', '--short', 'main')).toBe(hash);
    // The refreshed list no longer holds what was committed.
    await session.waitFor('return document.querySelectorAll(".tv-change-row").length === 4', 'the list after the commit');
    expect((await listedRows(session)).map((row) => row.label)).toEqual(['README.md', 'long.txt', 'old.txt', 'notes.txt']);
  });

  it('shows git\'s own text and keeps the message when nothing is staged', async () => {
    const { session } = host();
    const result = await commitWith(session, 'Nothing staged');
    expect(result).toContain('no changes added to commit');
    expect(await session.execute('return document.querySelector(".tv-commit-result").className')).toContain('tv-commit-failed');
    expect(await session.execute('return document.querySelector(".tv-commit-message").value')).toBe('Nothing staged');
    expect(fixture.git(fixture.repo, 'log', '-1', '--format=%s')).toBe('Rename and add');
    // Clear the field for the next case.
    await session.execute(
      `const field = document.querySelector('.tv-commit-message');
       field.value = ''; field.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
  });

  it('keeps the commit and shows git\'s text when the remote rejects the push', async () => {
    const { session } = host();
    // Another clone advances the remote first.
    const other = join(fixture.root, 'other');
    fixture.git(fixture.root, 'clone', '-q', fixture.remote, other);
    fixture.git(other, 'config', 'user.name', 'Other');
    fixture.git(other, 'config', 'user.email', 'other@example.com');
    writeFileSync(join(other, 'theirs.txt'), 'theirs\n');
    fixture.git(other, 'add', 'theirs.txt');
    fixture.git(other, 'commit', '-q', '-m', 'Theirs');
    fixture.git(other, 'push', '-q');
    fixture.git(fixture.repo, 'add', 'README.md');

    const result = await commitWith(session, 'Better words');
    const hash = fixture.git(fixture.repo, 'rev-parse', '--short', 'HEAD');
    expect(result.startsWith(`Committed ${hash} · push: `)).toBe(true);
    expect(result).toContain('[rejected]');
    expect(await session.execute('return document.querySelector(".tv-commit-message").value')).toBe('');
    expect(fixture.git(fixture.repo, 'log', '-1', '--format=%s')).toBe('Better words');
    await session.waitFor('return document.querySelector(".tv-changes-branch")?.textContent === "⎇ main ↑1"', 'one commit ahead');
  });
});

describe('the Changes view of a folder inside a repository', () => {
  const fixture = subfolderFixture();
  // Registered first, so that it runs after the host has stopped.
  afterAll(fixture.remove);
  const host = useHost({ home: fixture.home, env: { ...gitEnv, TOVREN_TEST_DIALOG_ANSWERS: fixture.answers } });

  it('shows each changed file against HEAD, in the folder and beside it, with the changed line on both sides', async () => {
    const { session } = host();
    await openFolderAndChanges(session, 2);
    expect((await listedRows(session)).map(({ title, status, counts }) => ({ title, status, counts }))).toEqual([
      { title: 'README.md', status: 'M', counts: '+1' },
      { title: 'src/app.txt', status: 'M', counts: '+1 −1' },
    ]);

    await selectFile(session, 'app.txt');
    await session.waitFor(shows('alpha'), 'the diff of app.txt');
    expect(await diffRows(session)).toEqual([
      [{ no: '1', sign: '', text: 'alpha' }, { no: '1', sign: '', text: 'alpha' }],
      [{ no: '2', sign: '−', text: 'beta' }, { no: '2', sign: '+', text: 'beta, edited' }],
      [{ no: '3', sign: '', text: 'gamma' }, { no: '3', sign: '', text: 'gamma' }],
      [{ no: '4', sign: '', text: '' }, { no: '4', sign: '', text: '' }],
    ]);

    // The file at the top, not the one of its name in the opened folder.
    await selectFile(session, 'README.md');
    await session.waitFor(shows('# Work'), 'the diff of README.md');
    expect(await diffRows(session)).toEqual([
      [{ no: '1', sign: '', text: '# Work' }, { no: '1', sign: '', text: '# Work' }],
      [null, { no: '2', sign: '+', text: 'More.' }],
      [{ no: '2', sign: '', text: '' }, { no: '3', sign: '', text: '' }],
    ]);
  });
});

const UNREADABLE = 'This file\'s change cannot be shown — its text on disk could not be read.';

/** What the diff column shows of the selected file: its lines marked removed and added, or the note. */
const shownChange = (session: Session) =>
  session.execute<{ removed: string[]; added: string[] } | { note: string | null; rows: number; position: string | null }>(`
    const rows = [...document.querySelectorAll('.tv-diff-rows [data-hunk-row]')];
    const note = document.querySelector('.tv-diff-unreadable');
    if (note) return { note: note.textContent, rows: rows.length, position: document.querySelector('.tv-hunk-position').textContent };
    const marked = (side, sign) => rows
      .map((row) => row.querySelectorAll('.tv-diff-line')[side])
      .filter((line) => line && !line.classList.contains('tv-diff-filler') && line.querySelector('.tv-diff-sign').textContent === sign)
      .map((line) => line.querySelector('.tv-diff-text').textContent);
    return { removed: marked(0, '−'), added: marked(1, '+') };`);

/** Selects the file and waits until the diff column shows its own pair. */
async function showFile(session: Session, label: string) {
  await session.execute(
    `[...document.querySelectorAll('.tv-change-row')].find((row) => row.querySelector('.tv-change-label').textContent === arguments[0]).click()`,
    [label],
  );
  await session.waitFor(
    `return document.querySelector('.tv-diff-file')?.textContent === ${JSON.stringify(label)} &&
       document.querySelector('.tv-diff-rows')?.getAttribute('aria-busy') === 'false'`,
    `the change of ${label}`,
  );
}

describe.each([
  // Only src is granted: beside it nothing can be read, so nothing may pass for deleted or empty.
  { where: 'outside the home folder', inHome: false, unreadable: ['README.md', 'b.txt', 'NOTES.md', 'latin1.txt'] },
  { where: 'inside the home folder', inHome: true, unreadable: ['latin1.txt'] },
])('the Changes view of a folder of a repository $where', ({ inHome, unreadable }) => {
  const fixture = besideFixture(inHome);
  afterAll(fixture.remove);
  const host = useHost({ home: fixture.home, env: { ...gitEnv, TOVREN_TEST_DIALOG_ANSWERS: fixture.answers } });

  it('shows every listed file\'s change as git does, or says that it cannot be shown', async () => {
    const { session } = host();
    await openFolderAndChanges(session, 6);
    const titles = ['README.md', 'lib/b.txt', 'old.txt', 'src/app.txt', 'src/latin1.txt', 'NOTES.md'];
    expect((await listedRows(session)).map((row) => row.title)).toEqual(titles);
    for (const title of titles) {
      const label = title.slice(title.lastIndexOf('/') + 1);
      await showFile(session, label);
      const expected = unreadable.includes(label) ? { note: UNREADABLE, rows: 0, position: '0 / 0' } : fixture.gitLines(title);
      expect(await shownChange(session), title).toEqual(expected);
    }
  });
});
