// The shell's fs, dialog and opener modules and the access rules around them,
// on the real host with a temporary HOME. Dialogs are answered by the test
// build's scripted answers, which are taken in the order the tests ask.
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  realpathSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHost, until, waitForPage, type Driver } from './webdriver';
import { installStandInBrowser } from './standInBrowser';

type Answer = { ok: true; value: unknown } | { ok: false; error: string };

const outside = mkdtempSync(join(tmpdir(), 'tovren-outside-'));
const picked = join(outside, 'picked.txt');
const beside = join(outside, 'beside.txt');
const secret = join(outside, 'secret.txt');
const pickedFolder = join(outside, 'folder');
const answersFile = join(outside, 'dialog-answers.json');

let host: Driver;
let home: string;
let loopback: Server;

function call(cmd: string, args: Record<string, unknown> = {}): Promise<Answer> {
  return host.session.executeAsync<Answer>(
    `const done = arguments[arguments.length - 1];
     window.__TOVREN_INTERNALS__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    [cmd, args],
  );
}

async function value(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const answer = await call(cmd, args);
  if (!answer.ok) throw new Error(`${cmd} failed: ${answer.error}`);
  return answer.value;
}

const outsideScope = (path: string) => `access to ${path} is not allowed: it lies outside the file-system scope`;
const readOf = (path: string) => call('plugin:fs|read_text_file', { path });

beforeAll(async () => {
  writeFileSync(picked, 'picked text');
  writeFileSync(beside, 'beside');
  writeFileSync(secret, 'secret');
  mkdirSync(pickedFolder);
  writeFileSync(join(pickedFolder, 'inner.txt'), 'inner');
  writeFileSync(
    answersFile,
    JSON.stringify([
      { kind: 'open', answer: picked },
      { kind: 'open', answer: pickedFolder },
      { kind: 'confirm', answer: true },
      { kind: 'message' },
    ]),
  );
  loopback = createServer((_req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
    res.end('loopback answer');
  });
  await new Promise<void>((resolve) => loopback.listen(0, '127.0.0.1', resolve));
  host = await startHost({ env: { TOVREN_TEST_DIALOG_ANSWERS: answersFile } });
  home = host.home;
  await waitForPage(host.session);
});

afterAll(async () => {
  await host?.stop();
  loopback?.close();
  rmSync(outside, { recursive: true, force: true });
});

describe('the fs module', () => {
  it('writes, lists, reads and removes files under HOME', async () => {
    const folder = join(home, 'notes/deeper');
    const file = join(folder, 'a.txt');
    await value('plugin:fs|mkdir', { path: folder, recursive: true });
    await value('plugin:fs|write_text_file', { path: file, contents: 'h\u00e9llo\nw\u00f6rld\n' });
    expect(await value('plugin:fs|read_text_file', { path: file })).toBe('h\u00e9llo\nw\u00f6rld\n');
    expect(readFileSync(file, 'utf8')).toBe('h\u00e9llo\nw\u00f6rld\n');
    expect(await value('plugin:fs|read_dir', { path: folder })).toEqual([
      { name: 'a.txt', isFile: true, isDirectory: false, isSymlink: false },
    ]);
    expect(await value('plugin:fs|read_file', { path: file })).toEqual([...Buffer.from('h\u00e9llo\nw\u00f6rld\n')]);

    const id = await value('plugin:fs|read_text_file_lines', { path: file });
    expect(await value('plugin:fs|read_text_file_lines_next', { id })).toEqual(['h\u00e9llo', 'w\u00f6rld']);
    expect(await value('plugin:fs|read_text_file_lines_next', { id })).toBeNull();

    await value('plugin:fs|remove', { path: file });
    expect(await value('plugin:fs|exists', { path: file })).toBe(false);
  });

  it('writes one path in the order the writes were asked for', async () => {
    const file = join(home, 'raced.txt');
    const answered = await host.session.executeAsync<string[]>(
      `const done = arguments[arguments.length - 1];
       const { invoke } = window.__TOVREN_INTERNALS__;
       const answered = [];
       const write = (name, contents) =>
         invoke('plugin:fs|write_text_file', { path: arguments[0], contents }).then(() => answered.push(name));
       // The large write takes a while; the small one asked for after it must not land first.
       Promise.all([write('large', 'x'.repeat(32 * 1024 * 1024)), write('small', 'the newest text')]).then(
         () => done(answered), (e) => done([String(e)]));`,
      [file],
    );
    expect(answered).toEqual(['large', 'small']);
    expect(readFileSync(file, 'utf8')).toBe('the newest text');
  });

  it('keeps characters beyond the first plane whole both ways', async () => {
    const file = join(home, 'faces.txt');
    await value('plugin:fs|write_text_file', { path: file, contents: 'smile \u{1F600} end' });
    expect(readFileSync(file, 'utf8')).toBe('smile \u{1F600} end');
    expect(await value('plugin:fs|read_text_file', { path: file })).toBe('smile \u{1F600} end');
  });

  it('keeps the permissions of a file it replaces', async () => {
    const file = join(home, 'script.sh');
    writeFileSync(file, 'old');
    chmodSync(file, 0o750);
    await value('plugin:fs|write_text_file', { path: file, contents: 'new' });
    expect(readFileSync(file, 'utf8')).toBe('new');
    expect(statSync(file).mode & 0o777).toBe(0o750);
  });

  it.each([
    ['a file outside HOME', () => secret],
    ['a ".." escape from HOME', () => join(home, '..', outside.split('/').pop()!, 'secret.txt')],
    ['a symlink from HOME to outside', () => join(home, 'out-link', 'secret.txt')],
  ])('refuses %s', async (_what, pathOf) => {
    symlinkSync(outside, join(home, 'out-link'), 'dir');
    try {
      const path = pathOf();
      expect(await readOf(path)).toEqual({ ok: false, error: outsideScope(path) });
      expect(await call('plugin:fs|write_text_file', { path, contents: 'overwritten' })).toEqual({
        ok: false,
        error: outsideScope(path),
      });
      expect(await call('plugin:fs|remove', { path })).toEqual({ ok: false, error: outsideScope(path) });
      expect(await call('plugin:fs|real_path', { path })).toEqual({ ok: false, error: outsideScope(path) });
      expect(readFileSync(secret, 'utf8')).toBe('secret');
    } finally {
      rmSync(join(home, 'out-link'));
    }
  });

  it('answers where a path leads with its links resolved', async () => {
    const file = join(home, 'AGENTS.md');
    writeFileSync(file, 'rules');
    symlinkSync('AGENTS.md', join(home, 'CLAUDE.md'));
    const real = realpathSync(file);
    expect([await value('plugin:fs|real_path', { path: join(home, 'CLAUDE.md') }), await value('plugin:fs|real_path', { path: file })]).toEqual([real, real]);
    // A link leading outside the scope is refused, as its target would be.
    symlinkSync(secret, join(home, 'SECRET.md'));
    expect(await call('plugin:fs|real_path', { path: join(home, 'SECRET.md') })).toEqual({ ok: false, error: outsideScope(join(home, 'SECRET.md')) });
  });

  it('refuses to read a file that is not UTF-8 as text', async () => {
    const file = join(home, 'latin1.txt');
    writeFileSync(file, Buffer.from([0x63, 0x61, 0x66, 0xe9]));
    expect(await readOf(file)).toEqual({ ok: false, error: `cannot read ${file} as text: it is not valid UTF-8` });
  });
});

describe('the dialog module', () => {
  it('lets the fs module read a file outside HOME once it was picked, and nothing beside it', async () => {
    expect(await readOf(picked)).toEqual({ ok: false, error: outsideScope(picked) });
    expect(await value('plugin:dialog|open', { directory: false, multiple: false })).toBe(picked);
    expect(await readOf(picked)).toEqual({ ok: true, value: 'picked text' });
    expect(await readOf(beside)).toEqual({ ok: false, error: outsideScope(beside) });
  });

  it('admits a picked folder and what lies below it', async () => {
    const inner = join(pickedFolder, 'inner.txt');
    expect(await readOf(inner)).toEqual({ ok: false, error: outsideScope(inner) });
    expect(await value('plugin:dialog|open', { directory: true, multiple: false })).toBe(pickedFolder);
    expect(await readOf(inner)).toEqual({ ok: true, value: 'inner' });
    expect(await readOf(secret)).toEqual({ ok: false, error: outsideScope(secret) });
  });

  it("answers the page's confirm and alert asynchronously through the native dialogs", async () => {
    const answers = await host.session.executeAsync<unknown[]>(`
      const done = arguments[arguments.length - 1];
      const asked = window.confirm('Delete a.txt? This cannot be undone.');
      Promise.all([asked instanceof Promise, asked, window.alert('Saved')]).then(done, (e) => done([String(e)]));
    `);
    expect(answers).toEqual([true, true, null]);
  });
});

describe('the opener module', () => {
  it.each(['file:///etc/passwd', 'javascript:alert(1)', 'ftp://example.test/'])('refuses %s', async (url) => {
    expect(await call('plugin:opener|open_url', { url })).toEqual({
      ok: false,
      error: `the opener may not open ${url}: only URLs matching mailto:*, tel:*, http://*, https://* are allowed`,
    });
  });

  it('sends a link meant for a new window to the default browser', async () => {
    // A stand-in browser, registered as the default handler of web links for this HOME.
    const openedUrls = installStandInBrowser(home);

    await host.session.execute(`
      const link = document.createElement('a');
      link.id = 'external-link';
      link.href = 'https://example.test/page?q=1';
      link.target = '_blank';
      link.textContent = 'external';
      link.style.cssText = 'position:fixed;left:200px;top:200px;z-index:99999;font-size:30px';
      document.body.appendChild(link);
    `);
    await host.session.click(await host.session.find('#external-link'));
    await until(() => openedUrls().length > 0, 'the stand-in browser to be started');
    expect(openedUrls()).toEqual(['https://example.test/page?q=1']);
    expect(await host.session.currentUrl()).toBe('app://localhost/index.html');
  });
});

describe('the content-security policy', () => {
  it('allows a fetch to a loopback server and refuses one to another host before any traffic', async () => {
    const port = (loopback.address() as { port: number }).port;
    const answer = await host.session.executeAsync<{ loopback: string; other: string; violation: string[] }>(
      `const done = arguments[arguments.length - 1];
       const violation = new Promise((resolve) => document.addEventListener('securitypolicyviolation',
         (e) => resolve([e.violatedDirective, e.blockedURI]), { once: true }));
       (async () => {
         const loopback = await (await fetch(arguments[0])).text();
         const other = await fetch('http://192.0.2.1/').then(() => 'fetched', (e) => 'refused: ' + e.name);
         done({ loopback, other, violation: await violation });
       })().catch((e) => done({ error: String(e) }));`,
      [`http://127.0.0.1:${port}/`],
    );
    expect(answer.loopback).toBe('loopback answer');
    expect(answer.other).toBe('refused: TypeError');
    expect(answer.violation).toEqual(['connect-src', 'http://192.0.2.1/']);
  });
});
