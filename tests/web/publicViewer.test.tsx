// The public viewer with its service calls and the collaboration engine held in the test's hand:
// what each answer shows, what the viewer asks of the engine, and that nothing acts late.
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { CollabHandle, CollabOptions } from '../../web/account/collab';
import type { PublicShare, PublicUnlockResult } from '../../web/account/shares';
import { freshApp, mount, step, unmount } from './freshApp';

vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false, coarsePointer: false }));

/** A promise the test settles. */
function later<T>() {
  let settle!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => ((settle = resolve), (fail = reject)));
  return { promise, settle, fail };
}

const calls = vi.hoisted(() => ({
  lookup: null as null | ((code: string) => Promise<unknown>),
  unlock: null as null | ((code: string, passcode: string) => Promise<unknown>),
  start: null as null | ((options: unknown) => Promise<unknown>),
}));
vi.mock('../../web/account/shares', async (original) => ({
  ...(await original<object>()),
  fetchPublicShare: (code: string) => calls.lookup!(code),
  unlockPublicShare: (code: string, passcode: string) => calls.unlock!(code, passcode),
}));
vi.mock('../../web/account/collab', async (original) => ({
  ...(await original<object>()),
  startCollab: (options: unknown) => calls.start!(options),
}));

interface FakeHandle {
  handle: CollabHandle;
  destroyed: () => boolean;
  ready: () => void;
}

/** A handle over a real shared text, which the test changes as the room would. */
function fakeHandle(initial = ''): FakeHandle {
  const doc = new Y.Doc();
  const text = doc.getText('content');
  if (initial) text.insert(0, initial);
  let destroyed = false;
  const ready = later<void>();
  const handle = {
    doc,
    text,
    whenReady: ready.promise,
    destroy: () => void (destroyed = true),
  } as unknown as CollabHandle;
  return { handle, destroyed: () => destroyed, ready: () => ready.settle() };
}

let host: HTMLElement;
let signIns = 0;
let started: CollabOptions[] = [];

async function mountViewer(code = 'c0de') {
  const app = await freshApp(async () => {
    // Loaded ahead, so that the viewer's own load of the engine answers within one step.
    await import('../../web/account/collab');
    return { viewer: await import('../../web/account/PublicViewer') };
  });
  app.store.accent.value = '#82aaff';
  app.store.syncServerUrl.value = 'ws://relay.test/room';
  host = await mount(<app.viewer.default code={code} onSignIn={() => (signIns += 1)} />);
}

const title = () => host.querySelector('h1')?.textContent ?? null;
const buttons = () => [...host.querySelectorAll('button')].map((b) => b.textContent);
const field = () => host.querySelector<HTMLInputElement>('input[type="password"]')!;
const submitButton = () => host.querySelector<HTMLButtonElement>('button[type="submit"]')!;
const tick = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
/** An answer shows in one task; the effects of what it shows run in the next. */
const settle = async () => {
  await tick();
  await tick();
};

/** Makes the engine answer with the given handle, recording what it was asked. */
function engineAnswers(answer: FakeHandle | (() => Promise<CollabHandle>)) {
  calls.start = (options) => {
    started.push(options as CollabOptions);
    return typeof answer === 'function' ? answer() : Promise.resolve(answer.handle);
  };
}

async function typePasscode(text: string) {
  await step(() => {
    field().value = text;
    field().dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const submit = () => step(() => host.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));

beforeEach(() => {
  signIns = 0;
  started = [];
  calls.lookup = () => Promise.resolve(null);
  calls.unlock = () => Promise.resolve({ ok: false, error: 'wrong' });
  engineAnswers(fakeHandle());
});
afterEach(async () => {
  await unmount();
  vi.useRealTimers();
});

describe('the lookup', () => {
  it.each<[string, PublicShare | null, string, string]>([
    ['no answer', null, 'This link is no longer available', 'Sign in to Tovren'],
    ['a link for signed-in users', { access: 'signin', name: 'a.md', role: 'read' }, 'Sign in to view this document', 'Sign in to view'],
  ])('%s shows its card, whose button hands over to sign-in', async (_label, answer, heading, label) => {
    calls.lookup = () => Promise.resolve(answer);
    await mountViewer();
    await settle();
    expect([title(), buttons()]).toEqual([heading, [label]]);
    await step(() => host.querySelector('button')!.click());
    expect(signIns).toBe(1);
    expect(started).toEqual([]);
  });

  it('shows the spinner card until the lookup answers', async () => {
    const answer = later<PublicShare | null>();
    calls.lookup = () => answer.promise;
    await mountViewer();
    expect(host.querySelector('[role="progressbar"]')).not.toBeNull();
    expect(host.querySelector('style')?.textContent).toContain('@keyframes tovren-spin');
    await step(() => answer.settle(null));
    expect(title()).toBe('This link is no longer available');
  });

  it('joins an open link as a guest that only reads: no seed, and a missing token is not fetched', async () => {
    calls.lookup = () => Promise.resolve({ access: 'anyone', room: 'room-1', name: 'notes.txt', role: 'write' });
    await mountViewer();
    await settle();
    expect(started).toHaveLength(1);
    expect(started[0]).toEqual({ roomId: 'room-1', serverUrl: 'ws://relay.test/room', user: { name: 'Guest' }, color: '#82aaff', token: null });
  });
});

describe('the document', () => {
  it('shows the text as it changes, and its name and the way to edit in the header', async () => {
    const fake = fakeHandle('first line');
    engineAnswers(fake);
    calls.lookup = () => Promise.resolve({ access: 'anyone', token: 't', room: 'r', name: 'main.rs', role: 'write' });
    await mountViewer();
    await settle();
    expect(started[0].token).toBe('t');
    expect(host.querySelector('header')?.textContent).toBe('main.rsREAD-ONLYSign in to edit');
    expect(host.querySelector('pre')?.textContent).toBe('first line');
    await step(() => fake.handle.text.insert(10, '\nsecond <b>line</b>'));
    expect(host.querySelector('pre')?.textContent).toBe('first line\nsecond <b>line</b>');
    expect(host.querySelector('b')).toBeNull();
  });

  it('names a nameless file "Shared document", offers a reader plain sign-in, and shows an empty room as such', async () => {
    calls.lookup = () => Promise.resolve({ access: 'anyone', token: 't', room: 'r', name: '', role: 'read' });
    await mountViewer();
    await settle();
    expect(host.querySelector('header')?.textContent).toBe('Shared documentREAD-ONLYSign in');
    expect(host.querySelector('main')?.textContent).toBe('Nothing to show yet.');
  });

  it('shows "Nothing to show yet." for good when the engine cannot start', async () => {
    engineAnswers(() => Promise.reject(new Error('no engine')));
    calls.lookup = () => Promise.resolve({ access: 'anyone', token: 't', room: 'r', name: 'a.txt', role: 'read' });
    await mountViewer();
    await settle();
    expect(host.querySelector('main')?.textContent).toBe('Nothing to show yet.');
    expect(started).toHaveLength(1);
  });

  it('renders markdown 160 ms after the last change, through the sanitizer', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const fake = fakeHandle('# Title');
    engineAnswers(fake);
    calls.lookup = () => Promise.resolve({ access: 'anyone', token: 't', room: 'r', name: 'README.MD', role: 'read' });
    await mountViewer();
    const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
    await advance(0);
    const block = () => host.querySelector('main div')!;
    expect(host.querySelector('main style')?.textContent).toContain('.md-body');
    expect(block().innerHTML).toBe('');
    await advance(159);
    expect(block().innerHTML).toBe('');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
      await vi.dynamicImportSettled();
    });
    await vi.waitFor(() => expect(block().innerHTML).toBe('<div class="md-body"><h1>Title</h1>\n</div>'));

    // A change restarts the wait, and what the room sends is sanitized.
    await step(() => fake.handle.text.insert(7, '\n\n<img src=x onerror=alert(1)>'));
    await advance(100);
    await step(() => fake.handle.text.insert(fake.handle.text.length, ' done'));
    await advance(100);
    expect(block().querySelector('img')).toBeNull();
    await advance(60);
    await vi.waitFor(() => expect(block().querySelector('img')?.outerHTML).toBe('<img src="x">'));
  });
});

describe('the passcode gate', () => {
  beforeEach(() => {
    calls.lookup = () => Promise.resolve({ access: 'passcode', name: 'secret.txt', role: 'read' });
  });

  it('sends one request at a time, says "Checking…" meanwhile, and joins with what the unlock gives', async () => {
    const answer = later<PublicUnlockResult>();
    const sent: string[] = [];
    calls.unlock = (_code, passcode) => {
      sent.push(passcode);
      return answer.promise;
    };
    await mountViewer();
    await settle();
    expect(document.activeElement).toBe(field());
    expect(submitButton().disabled).toBe(true);
    await submit();
    expect(sent).toEqual([]);

    await typePasscode('open sesame');
    await submit();
    await submit();
    expect(sent).toEqual(['open sesame']);
    expect([submitButton().textContent, submitButton().disabled, submitButton().style.opacity]).toEqual(['Checking…', true, '0.7']);
    await step(() => answer.settle({ ok: true, token: 'tk', room: 'room-9', name: 'secret.txt', role: 'read' }));
    await settle();
    expect(started.map((o) => [o.roomId, o.token])).toEqual([['room-9', 'tk']]);
    expect(host.querySelector('header')?.textContent).toBe('secret.txtREAD-ONLYSign in');
  });

  it.each<['wrong' | 'rate', string]>([
    ['wrong', 'Incorrect passcode.'],
    ['rate', 'Too many tries — wait a minute.'],
  ])('an answer "%s" says so under the field, in the removal colour, and keeps the text', async (error, message) => {
    calls.unlock = () => Promise.resolve({ ok: false, error });
    await mountViewer();
    await settle();
    await typePasscode('guess-1');
    await submit();
    expect(host.querySelector('[role="alert"]')?.textContent).toBe(message);
    expect(field().style.borderColor).toBe('var(--del)');
    expect([field().value, title(), submitButton().textContent]).toEqual(['guess-1', 'Enter passcode', 'View document']);
    expect(started).toEqual([]);
  });

  it('a link gone meanwhile shows the error card', async () => {
    calls.unlock = () => Promise.resolve({ ok: false, error: 'gone' });
    await mountViewer();
    await settle();
    await typePasscode('too late');
    await submit();
    expect(title()).toBe('This link is no longer available');
  });
});

describe('after the viewer went away', () => {
  it('a late lookup starts nothing', async () => {
    const answer = later<PublicShare | null>();
    calls.lookup = () => answer.promise;
    await mountViewer();
    await unmount();
    await step(() => answer.settle({ access: 'anyone', token: 't', room: 'r', name: 'a', role: 'read' }));
    expect(started).toEqual([]);
  });

  it('a late unlock starts nothing', async () => {
    const answer = later<PublicUnlockResult>();
    calls.lookup = () => Promise.resolve({ access: 'passcode', name: 'a', role: 'read' });
    calls.unlock = () => answer.promise;
    await mountViewer();
    await settle();
    await typePasscode('secret');
    await submit();
    await unmount();
    await step(() => answer.settle({ ok: true, token: 't', room: 'r', name: 'a', role: 'read' }));
    expect(started).toEqual([]);
  });

  it('a handle that arrives late is destroyed at once', async () => {
    const arriving = later<CollabHandle>();
    engineAnswers(() => arriving.promise);
    calls.lookup = () => Promise.resolve({ access: 'anyone', token: 't', room: 'r', name: 'a', role: 'read' });
    await mountViewer();
    await settle();
    expect(started).toHaveLength(1);
    await unmount();
    const fake = fakeHandle();
    await step(() => arriving.settle(fake.handle));
    expect(fake.destroyed()).toBe(true);
  });

  it('the handle of a shown document is destroyed and its text no longer watched', async () => {
    const fake = fakeHandle('text');
    engineAnswers(fake);
    calls.lookup = () => Promise.resolve({ access: 'anyone', token: 't', room: 'r', name: 'a', role: 'read' });
    const observe = vi.spyOn(fake.handle.text, 'observe');
    const unobserve = vi.spyOn(fake.handle.text, 'unobserve');
    await mountViewer();
    await settle();
    await unmount();
    expect(fake.destroyed()).toBe(true);
    expect(unobserve.mock.calls).toEqual(observe.mock.calls);
  });
});
