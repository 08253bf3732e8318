// Share links against the stand-in service: the client calls, joining by code, and the relay
// tokens the service hands out for a room.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_COOKIE, startHostedService } from '../servers/hostedService.mjs';
import { verifyRelayToken } from '../servers/relayToken.mjs';

vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false, coarsePointer: false }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
type Shares = typeof import('../../web/account/shares');
type Joining = typeof import('../../web/account/joining');
type Store = typeof import('../../web/shell/store');

const OWNER = { name: 'Ada', email: 'ada@example.com', avatar_url: null };
const GUEST = { name: 'Bob', email: 'bob@example.com', avatar_url: null };

let service: Service;
let shares: Shares;
let joining: Joining;
let store: Store;
let ownerToken: string;
let guestToken: string;

function actAs(token: string) {
  document.cookie = `${SESSION_COOKIE}=${token}; path=/`;
}

beforeAll(async () => {
  service = await startHostedService();
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${service.url}/app`);
  ownerToken = service.createSession(OWNER);
  guestToken = service.createSession(GUEST);
});
afterAll(() => service.close());

beforeEach(async () => {
  vi.resetModules();
  store = await import('../../web/shell/store');
  shares = await import('../../web/account/shares');
  joining = await import('../../web/account/joining');
  const service = await import('../../web/account/service');
  service.currentUser.value = OWNER;
  actAs(ownerToken);
});
afterEach(() => {
  vi.unstubAllGlobals();
  service.requests.length = 0;
});

const tokenRole = async (room: string) => {
  const response = await fetch(`/api/collab-token?room=${encodeURIComponent(room)}`);
  if (!response.ok) return response.status;
  return verifyRelayToken(service.relaySecret, (await response.json()).token, room);
};

describe('share calls', () => {
  it('makes links for one room per owner and file, sends the passcode only with that access', async () => {
    const first = await shares.createShare('src/a.ts');
    const second = await shares.createShare('src/a.ts', 'read', 'passcode', 'secret1');
    const other = await shares.createShare('src/b.ts', 'write', 'anyone', 'ignored');
    expect(first).toMatchObject({ role: 'write', viewAccess: 'anyone' });
    expect(second?.room).toBe(first?.room);
    expect(other?.room).not.toBe(first?.room);
    expect(shares.joinCodeFromUrl(first!.url)).toBe(first!.code);
    const bodies = service.requests.filter((r) => r.path === '/api/shares').map((r) => JSON.parse(r.body));
    expect(bodies).toEqual([
      { path: 'src/a.ts', role: 'write', viewAccess: 'anyone' },
      { path: 'src/a.ts', role: 'read', viewAccess: 'passcode', passcode: 'secret1' },
      { path: 'src/b.ts', role: 'write', viewAccess: 'anyone' },
    ]);
  });

  it.each([
    ['https://tovren.test/app?join=abc', 'abc'],
    ['https://tovren.test/app', null],
    ['not a url', null],
  ])('joinCodeFromUrl(%j) is %j', (text, code) => {
    expect(shares.joinCodeFromUrl(text)).toBe(code);
  });

  it('a refused creation answers null; a failed revocation false', async () => {
    service.override('POST', '/api/shares', { status: 500 });
    expect(await shares.createShare('x')).toBeNull();
    service.clearOverrides();
    expect(await shares.revokeShareByCode('no-such-code')).toBe(false);
  });

  it('redeems for the guest, asks for a passcode, and fails for good once revoked', async () => {
    const link = (await shares.createShare('notes.md', 'read', 'passcode', 'letmein'))!;
    actAs(guestToken);
    expect(await tokenRole(link.room)).toBe(403);
    expect(await shares.redeemShare(link.code)).toEqual({ ok: false, needPasscode: true });
    expect(await shares.redeemShare(link.code, 'wrong!')).toEqual({ ok: false, needPasscode: true });
    expect(await shares.redeemShare(link.code, 'letmein')).toEqual({
      ok: true,
      redeemed: { owner: false, path: 'notes.md', room: link.room, name: 'notes.md', role: 'read' },
    });
    expect(await tokenRole(link.room)).toBe('read');
    actAs(ownerToken);
    expect(await tokenRole(link.room)).toBe('write');
    expect(await shares.revokeShareByRoom(link.room)).toBe(true);
    actAs(guestToken);
    expect(await shares.redeemShare(link.code, 'letmein')).toEqual({ ok: false, needPasscode: false });
    expect(await tokenRole(link.room)).toBe(403);
  });

  it.each([
    [401, { needPasscode: true }, true],
    [403, 'not json', false],
    [500, { needPasscode: true }, false],
  ])('a redemption answered %i with %j asks for a passcode: %s', async (status, body, asks) => {
    service.override('POST', '/api/shares/redeem', { status, body });
    expect(await shares.redeemShare('c')).toEqual({ ok: false, needPasscode: asks });
  });

  it('the public calls give a read token, unlock with the passcode and name the failures', async () => {
    const open = (await shares.createShare('open.txt', 'write', 'anyone'))!;
    const locked = (await shares.createShare('locked.txt', 'write', 'passcode', 'pass-123'))!;
    const pub = await shares.fetchPublicShare(open.code);
    expect(pub).toMatchObject({ access: 'anyone', room: open.room, name: 'open.txt' });
    expect(verifyRelayToken(service.relaySecret, pub!.token ?? null, open.room)).toBe('read');
    // Before the visitor passed a gate the lookup opens nothing: no token, no room.
    const gated = (await shares.createShare('gated.md', 'read', 'signin'))!;
    expect(await shares.fetchPublicShare(locked.code)).toEqual({ access: 'passcode', name: 'locked.txt', role: 'write' });
    expect(await shares.fetchPublicShare(gated.code)).toEqual({ access: 'signin', name: 'gated.md', role: 'read' });
    expect(await shares.fetchPublicShare('nope')).toBeNull();
    expect(await shares.unlockPublicShare(locked.code, 'nope-nope')).toEqual({ ok: false, error: 'wrong' });
    const unlocked = await shares.unlockPublicShare(locked.code, 'pass-123');
    expect(unlocked).toMatchObject({ ok: true, room: locked.room, name: 'locked.txt' });
    expect(verifyRelayToken(service.relaySecret, unlocked.ok ? unlocked.token ?? null : null, locked.room)).toBe('read');
    await shares.revokeShareByCode(locked.code);
    expect(await shares.unlockPublicShare(locked.code, 'pass-123')).toEqual({ ok: false, error: 'gone' });
    service.override('POST', '/api/shares/public', { status: 429 });
    expect(await shares.unlockPublicShare(open.code, 'x')).toEqual({ ok: false, error: 'rate' });
    service.clearOverrides();
  });
});

describe('joinFromCode', () => {
  it("opens one's own link on the owner's path with a session link of the page's origin", async () => {
    const link = (await shares.createShare('src/own.ts'))!;
    await joining.joinFromCode(link.code);
    expect(store.activePath.value).toBe('src/own.ts');
    expect([store.collabActive.value, store.collabRole.value, store.collabRoom.value]).toEqual([true, 'write', link.room]);
    expect(store.shareUrl.value).toBe(`${location.origin}/app?join=${encodeURIComponent(link.code)}`);
  });

  it('a guest gets an empty placeholder under shared/, the source view and the granted role', async () => {
    const link = (await shares.createShare('docs/readme.md', 'read'))!;
    actAs(guestToken);
    await joining.joinFromCode(link.code);
    const path = `shared/${link.code}/readme.md`;
    expect([store.activePath.value, store.getBuffer(path), store.markdownMode.value]).toEqual([path, '', 'source']);
    expect([store.collabRole.value, store.shareUrl.value]).toEqual(['read', null]);
  });

  it('prompts for the passcode, again after a wrong one, and a cancel lets the code be joined later', async () => {
    const link = (await shares.createShare('p.txt', 'write', 'passcode', 'right-one'))!;
    actAs(guestToken);
    const prompt = vi.fn<(text: string) => string | null>().mockReturnValueOnce('wrong').mockReturnValueOnce(null);
    vi.stubGlobal('prompt', prompt);
    await joining.joinFromCode(link.code);
    expect(prompt.mock.calls.map((c) => c[0])).toEqual([joining.FIRST_PASSCODE_PROMPT, joining.RETRY_PASSCODE_PROMPT]);
    expect([store.collabActive.value, joining.joinedCodes.has(link.code)]).toEqual([false, false]);
    prompt.mockReturnValueOnce('right-one');
    await joining.joinFromCode(link.code);
    expect(store.collabActive.value).toBe(true);
  });

  it('the same code twice joins once; a failed join can be tried again', async () => {
    const link = (await shares.createShare('twice.txt'))!;
    actAs(guestToken);
    await Promise.all([joining.joinFromCode(link.code), joining.joinFromCode(link.code)]);
    expect(service.requests.filter((r) => r.path === '/api/shares/redeem')).toHaveLength(1);
    await joining.joinFromCode('missing');
    expect(joining.joinedCodes.has('missing')).toBe(false);
  });

  it('a join while a session runs opens nothing and gives the code back', async () => {
    const first = (await shares.createShare('one.txt'))!;
    const second = (await shares.createShare('two.txt'))!;
    actAs(guestToken);
    await joining.joinFromCode(first.code);
    const before = [store.activePath.value, store.collabRoom.value];
    await joining.joinFromCode(second.code);
    expect([store.activePath.value, store.collabRoom.value]).toEqual(before);
    expect(store.openTabs.value.some((t) => t.path.includes(second.code))).toBe(false);
    expect(joining.joinedCodes.has(second.code)).toBe(false);
  });

  it('an app link signed out waits for sign-in; of two only the later is joined', async () => {
    const early = (await shares.createShare('early.txt'))!;
    const late = (await shares.createShare('late.txt'))!;
    const { currentUser } = await import('../../web/account/service');
    currentUser.value = null;
    joining.queueNativeJoin(early.code);
    joining.queueNativeJoin(late.code);
    expect(service.requests.some((r) => r.path === '/api/shares/redeem')).toBe(false);
    currentUser.value = OWNER;
    await vi.waitFor(() => expect(store.activePath.value).toBe('late.txt'), { timeout: 10_000 });
    expect(service.requests.filter((r) => r.path === '/api/shares/redeem')).toHaveLength(1);
  });
});
