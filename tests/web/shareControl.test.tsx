// The share button and its popover against the stand-in service.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_COOKIE, startHostedService } from '../servers/hostedService.mjs';
import { countFetches } from './fetchesInFlight';
import { freshApp, mount, step, unmount, type Store } from './freshApp';

vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false, coarsePointer: false }));

type Service = Awaited<ReturnType<typeof startHostedService>>;

let service: Service;
let store: Store;
let host: HTMLElement;
let hint: typeof import('../../web/account/shareHint');
let currentUser: typeof import('../../web/account/service')['currentUser'];

// Requests still on their way when a click's step ends; the next step waits for them.
let fetches: ReturnType<typeof countFetches>;

beforeAll(async () => {
  fetches = countFetches();
  service = await startHostedService();
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${service.url}/app`);
  document.cookie = `${SESSION_COOKIE}=${service.createSession({ name: 'Ada', email: 'a@x', avatar_url: null })}; path=/`;
});
afterAll(async () => {
  fetches.restore();
  await service.close();
});

beforeEach(async () => {
  const app = await freshApp(async () => ({
    control: await import('../../web/account/ShareControl'),
    hint: await import('../../web/account/shareHint'),
    service: await import('../../web/account/service'),
  }));
  store = app.store;
  hint = app.hint;
  currentUser = app.service.currentUser;
  currentUser.value = { name: 'Ada' };
  host = await mount(<app.control.ShareControl />);
});
afterEach(async () => {
  await unmount();
  service.setAnswerHook(undefined);
  service.clearOverrides();
  service.requests.length = 0;
});

const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === text);
const click = (text: string) => step(async () => {
  const target = button(text);
  if (!target) throw new Error(`no button ${text}`);
  target.click();
  await vi.waitFor(() => expect(fetches.inFlight()).toBe(0), { timeout: 10_000 });
  // The answer's own continuation runs after the fetch settles.
  await new Promise((resolve) => setTimeout(resolve, 0));
});
const shareCalls = () => service.requests.filter((r) => r.path === '/api/shares').map((r) => JSON.parse(r.body));
const revokeCalls = () => service.requests.filter((r) => r.path === '/api/shares/revoke').map((r) => JSON.parse(r.body));
const text = (selector: string) => host.querySelector(selector)?.textContent ?? null;

async function typePasscode(value: string) {
  const field = host.querySelector<HTMLInputElement>('input[type="password"]')!;
  await step(() => {
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function shareNow() {
  await click('◴Share');
  await vi.waitFor(() => expect(store.collabActive.value).toBe(true), { timeout: 10_000 });
}

describe('ShareControl', () => {
  it('renders nothing signed out; "Share" signed in', async () => {
    expect(button('◴Share')?.title).toBe('Share this file for realtime collaboration');
    await step(() => (currentUser.value = null));
    expect(host.innerHTML).toBe('');
  });

  it('a refused share starts nothing and opens nothing', async () => {
    service.override('POST', '/api/shares', { status: 503 });
    await click('◴Share');
    expect([store.collabActive.value, host.querySelector('[role="dialog"]')]).toEqual([false, null]);
  });

  it('shares the active file, goes live and opens the popover on the new link', async () => {
    await shareNow();
    expect(shareCalls()).toEqual([{ path: 'src/predict.ts', role: 'write', viewAccess: 'anyone' }]);
    expect(text('.tv-share-heading')).toBe('Share “predict.ts”');
    expect(host.querySelector<HTMLInputElement>('.tv-share-field')!.value).toBe(store.shareUrl.value);
    expect(button('Live')?.title).toBe('Sharing — manage link');
    expect(text('.tv-share-hint')).toBe(hint.shareHint(false, 'anyone', 'write'));
  });

  it('choosing the current role or access sends nothing; another role makes a new link and revokes the old', async () => {
    await shareNow();
    const firstCode = new URL(store.shareUrl.value!).searchParams.get('join');
    await click('Edit');
    await click('Anyone');
    expect(shareCalls()).toHaveLength(1);
    await click('View only');
    expect(shareCalls().at(-1)).toEqual({ path: 'src/predict.ts', role: 'read', viewAccess: 'anyone' });
    expect(store.linkRole.value).toBe('read');
    await vi.waitFor(() => expect(revokeCalls()).toEqual([{ code: firstCode }]), { timeout: 10_000 });
    expect(text('.tv-share-hint')).toBe('Anyone with the link can view — no account needed.');
  });

  it.each([
    [5, 'Use at least 6 characters.', false],
    [6, null, true],
    [128, null, true],
    [129, 'Use at most 128 characters.', false],
  ])('a passcode of %i characters: error %j, new link %s', async (length, error, sent) => {
    await shareNow();
    await click('Passcode');
    expect(shareCalls()).toHaveLength(1);
    expect(text('.tv-share-hint')).toBe(hint.UNPROTECTED_HINT);
    expect(button('Copy')?.disabled).toBe(true);
    expect(button('Copy')?.title).toBe('Set the passcode first (tap Set)');
    await typePasscode('p'.repeat(length));
    await click('Set');
    expect(text('.tv-share-error')).toBe(error);
    expect(shareCalls().length).toBe(sent ? 2 : 1);
    if (sent) {
      expect(shareCalls()[1]).toEqual({ path: 'src/predict.ts', role: 'write', viewAccess: 'passcode', passcode: 'p'.repeat(length) });
      expect(button('Update')).toBeDefined();
      expect(button('Copy')?.disabled).toBe(false);
    }
  });

  it('a failed re-creation shows the error and keeps the old link', async () => {
    await shareNow();
    const before = store.shareUrl.value;
    service.override('POST', '/api/shares', { status: 500 });
    await click('Sign-in');
    expect(text('.tv-share-error')).toBe("Couldn't update the link — please try again.");
    expect([store.shareUrl.value, store.linkViewAccess.value]).toEqual([before, 'anyone']);
  });

  it('Stop sharing ends the session and revokes the share by its room', async () => {
    await shareNow();
    const room = store.collabRoom.value;
    await click('Stop sharing');
    expect(store.collabActive.value).toBe(false);
    await vi.waitFor(() => expect(revokeCalls()).toEqual([{ room }]), { timeout: 10_000 });
    expect(button('◴Share')).toBeDefined();
  });

  it.each<[string, () => void]>([
    ['renamed', () => store.renamePath('src/predict.ts', 'src/shared.ts')],
    ['deleted', () => store.deleteDemoFile('src/predict.ts')],
  ])('a session whose file is %s ends as Stop sharing does', async (_what, leave) => {
    await shareNow();
    const room = store.collabRoom.value;
    await step(leave);
    expect(store.collabActive.value).toBe(false);
    await vi.waitFor(() => expect(revokeCalls()).toEqual([{ room }]), { timeout: 10_000 });
  });

  it('a file renamed while its share is made gets no session, and the share made for it is revoked', async () => {
    let release: (() => void) | undefined;
    service.setAnswerHook((r) => (r.path === '/api/shares' ? new Promise((resolve) => (release = () => resolve(undefined))) : undefined));
    await step(() => button('◴Share')!.click());
    await vi.waitFor(() => expect(release).toBeDefined());
    await step(() => store.renamePath('src/predict.ts', 'src/shared.ts'));
    release!();
    await vi.waitFor(() => expect(revokeCalls()).toHaveLength(1), { timeout: 10_000 });
    expect([store.collabActive.value, host.querySelector('[role="dialog"]'), Object.keys(revokeCalls()[0])]).toEqual([false, null, ['room']]);
  });

  it('a guest sees the role, and Leave closes the placeholder', async () => {
    await step(() => {
      store.setBuffer('shared/c1/n.md', '');
      store.openPath('shared/c1/n.md');
      store.startCollabSession({ file: 'shared/c1/n.md', room: 'r', role: 'read', shareUrl: null });
    });
    expect(button('Live')?.title).toBe("You're collaborating");
    await click('Live');
    expect(host.querySelector('[role="dialog"]')?.textContent).toContain("You're collaborating · View only");
    await click('Leave');
    expect([store.collabActive.value, store.openTabs.value.some((t) => t.path === 'shared/c1/n.md')]).toEqual([false, false]);
  });

  it('avatars: two discs and "+1" for three collaborators, nothing for none', async () => {
    await shareNow();
    expect(host.querySelectorAll('.tv-avatar')).toHaveLength(0);
    await step(() => {
      store.collaborators.value = [
        { user: 'Bo', initials: 'BO', color: '#c792ea' },
        { user: 'Cy', initials: 'CY', color: '#123456' },
        { user: 'Di', initials: 'DI', color: '#654321' },
      ];
    });
    const discs = [...host.querySelectorAll<HTMLElement>('.tv-avatar')];
    expect(discs.map((d) => d.textContent)).toEqual(['BO', 'CY', '+1']);
    expect(discs[0].style.color).toBe('#1a0d22');
    expect(discs[1].style.color).toBe('#04140c');
  });
});

describe('shareHint', () => {
  it.each([
    [true, 'anyone', 'write', 'Not protected yet — type a passcode and tap Set. Until then this link uses the access below.'],
    [true, 'passcode', 'read', 'Anyone with the link AND the passcode can view — no account needed.'],
    [false, 'signin', 'read', 'Only people signed into Tovren can view this link.'],
    [false, 'signin', 'write', 'Only people signed into Tovren can view · editing requires sign-in.'],
    [false, 'passcode', 'write', 'Anyone with the link AND the passcode can view (no account) · editing requires sign-in.'],
    [false, 'anyone', 'read', 'Anyone with the link can view — no account needed.'],
    [false, 'anyone', 'write', 'Anyone with the link can view without an account · editing requires sign-in.'],
  ] as const)('editing %s, %s, %s', async (editing, access, role, expected) => {
    const { shareHint } = await import('../../web/account/shareHint');
    expect(shareHint(editing, access, role)).toBe(expected);
  });
});
