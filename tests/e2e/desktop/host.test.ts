import { describe, expect, it } from 'vitest';
import { useHost } from './webdriver';

describe('the desktop host', () => {
  const host = useHost();

  it('opens window "Tovren" at 1140 by 720 on the embedded index page', async () => {
    expect(await host().session.title()).toBe('Tovren');
    expect(await host().session.currentUrl()).toBe('app://localhost/index.html');
    const inner = await host().session.execute<number[]>('return [window.innerWidth, window.innerHeight]');
    expect(inner).toEqual([1140, 720]);
  });

  it('defines the bridge globals', async () => {
    const kinds = await host().session.execute<string[]>(
      'return [typeof window.__TOVREN_INTERNALS__.invoke, typeof window.__TOVREN_IPC__, window.__TOVREN_INTERNALS__.metadata.currentWindow.label]',
    );
    expect(kinds).toEqual(['function', 'function', 'main']);
  });

  it('serves HTML with the content-security policy and blocks inline scripts', async () => {
    const answer = await host().session.executeAsync<{ html: string | null; js: string | null; inlineRan: boolean }>(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const page = await fetch('/app');
        const script = document.querySelector('script[src]').getAttribute('src');
        const js = await fetch(script);
        const inline = document.createElement('script');
        inline.textContent = 'window.__inlineRan = true';
        // An inline script that is allowed runs as it is inserted.
        document.body.appendChild(inline);
        done({ html: page.headers.get('content-security-policy'), js: js.headers.get('content-security-policy'),
               inlineRan: window.__inlineRan === true });
      })().catch((e) => done({ error: String(e) }));
    `);
    expect(answer.html).toMatch(/^default-src 'self'; script-src 'self' 'sha256-[A-Za-z0-9+/]{43}=' /);
    expect(answer.js).toBeNull();
    expect(answer.inlineRan).toBe(false);
  });

  it.each([
    ['an unknown command', "invoke('no_such_command', {})", 'Command no_such_command not found'],
    ['a command not granted', "invoke('plugin:window|set_size', {})", 'Command plugin:window|set_size not allowed by ACL'],
    ['a message that is not an object', "__TOVREN_IPC__(42)", 'invalid bridge message: expected an object {cmd, args}'],
    ['a message without a command name', "__TOVREN_IPC__({ args: {} })", 'invalid bridge message: missing command name'],
    ['arguments that are not an object', "__TOVREN_IPC__({ cmd: 'git_status', args: [1] })", 'invalid bridge message: arguments of git_status must be an object'],
    ['a string argument with a lone surrogate', "invoke('plugin:fs|exists', { path: '/tmp/a\\ud800b' })", 'invalid bridge message: a string holds a lone surrogate'],
    ['a lone surrogate deeper in the arguments', "invoke('plugin:event|emit', { event: 'x', payload: [{ k: '\\udc00' }] })", 'invalid bridge message: a string holds a lone surrogate'],
  ])('rejects %s with a clear text', async (_what, call, message) => {
    const answer = await host().session.executeAsync<string>(`
      const done = arguments[arguments.length - 1];
      const { invoke } = window.__TOVREN_INTERNALS__;
      Promise.resolve().then(() => ${call}).then(() => done('resolved'), (e) => done(typeof e === 'string' ? e : e.message));
    `);
    expect(answer).toBe(message);
  });

  it('answers the application name and version', async () => {
    const answer = await host().session.executeAsync<string[]>(`
      const done = arguments[arguments.length - 1];
      const { invoke } = window.__TOVREN_INTERNALS__;
      Promise.all([invoke('plugin:app|name'), invoke('plugin:app|version')]).then(done, (e) => done([String(e)]));
    `);
    expect(answer).toEqual(['Tovren', '0.2.3']);
  });
});

describe('host events', () => {
  const host = useHost();

  it('delivers an emitted event to the listening callback only, until it stops listening', async () => {
    const received = await host().session.executeAsync<unknown[]>(`
      const done = arguments[arguments.length - 1];
      const t = window.__TOVREN_INTERNALS__;
      const got = [];
      const a = t.registerCallback((p) => got.push(['a', p]));
      const b = t.registerCallback((p) => got.push(['b', p]));
      // Events arrive in the order they are raised, so the last one comes after any stray one.
      let last;
      const lastArrived = new Promise((resolve) => (last = t.registerCallback(resolve)));
      (async () => {
        await t.invoke('plugin:event|listen', { event: 'ping', handler: a });
        await t.invoke('plugin:event|listen', { event: 'other', handler: b });
        await t.invoke('plugin:event|listen', { event: 'last', handler: last });
        await t.invoke('plugin:event|emit', { event: 'ping', payload: { n: 1 } });
        await t.invoke('plugin:event|unlisten', { event: 'ping', handler: a });
        await t.invoke('plugin:event|emit', { event: 'ping', payload: { n: 2 } });
        await t.invoke('plugin:event|emit', { event: 'last', payload: null });
        await lastArrived;
        done(got);
      })().catch((e) => done([String(e)]));
    `);
    expect(received).toEqual([['a', { n: 1 }]]);
  });
});
