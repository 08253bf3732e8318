// The Sync panel of the hosted web app against the stand-in service, and of a shell without a
// signed-in user.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_COOKIE, startHostedService } from '../servers/hostedService.mjs';
import { countFetches } from './fetchesInFlight';
import { freshApp, mount, step, unmount } from './freshApp';

const platform = vi.hoisted(() => ({ isWeb: true, isDesktopShell: false, isMobileShell: false, coarsePointer: false }));
vi.mock('../../web/shell/platform', () => platform);

type Service = Awaited<ReturnType<typeof startHostedService>>;
type Request = Service['requests'][number];

const REPO = { owner: 'octo', name: 'notes', branch: 'main' };
const USER = { name: 'Ada', email: 'a@x', avatar_url: null };

let service: Service;
let token: string;
let host: HTMLElement;
let app: Awaited<ReturnType<typeof loadPanel>>;

async function loadPanel() {
  return freshApp(async () => ({
    Devices: (await import('../../web/account/Devices')).default,
    service: await import('../../web/account/service'),
    github: await import('../../web/account/github'),
    pipeline: await import('../../web/account/savePipeline'),
    cloud: await import('../../web/account/cloudFiles'),
  }));
}

/** Mounts the panel for a user, with the GitHub link of the session set up first. */
async function open(user: typeof USER | null | undefined, link?: { repo?: typeof REPO; lastSynced?: number }) {
  app = await loadPanel();
  if (link) Object.assign(service.account(token).github, { connected: true, ...link });
  app.service.currentUser.value = user;
  host = await mount(<app.Devices />);
  await settle();
}

/** Waits until the panel has no request of its own in flight and has drawn the answers. */
async function settle() {
  // An answer may start the next request (the status mounts the card that asks for the list).
  do {
    await step(() => vi.waitFor(() => expect(fetches.inFlight()).toBe(0), { timeout: 10_000 }));
    await step(() => new Promise((resolve) => setTimeout(resolve, 0)));
  } while (fetches.inFlight() > 0);
}

/** Releases of held answers, all released when a test ends. */
const holding: (() => void)[] = [];

/** Holds the answers of the matching requests until released; then the route answers, or `answer` does. */
function hold(matches: (request: Request) => boolean, answer?: { status: number }) {
  const held: (() => void)[] = [];
  service.setAnswerHook((request) =>
    matches(request)
      ? new Promise<typeof answer>((resolve) => {
          const release = () => resolve(answer);
          held.push(release);
          holding.push(release);
        })
      : undefined,
  );
  return held;
}

let fetches: ReturnType<typeof countFetches>;

beforeAll(async () => {
  fetches = countFetches();
  service = await startHostedService();
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${service.url}/app`);
});
afterAll(async () => {
  fetches.restore();
  await service.close();
});
beforeEach(() => {
  token = service.createSession(USER);
  document.cookie = `${SESSION_COOKIE}=${token}; path=/`;
  localStorage.clear();
  Object.assign(platform, { isWeb: true, isDesktopShell: false });
});
afterEach(async () => {
  holding.splice(0).forEach((release) => release());
  await unmount();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  service.setAnswerHook(undefined);
  service.clearOverrides();
  service.requests.length = 0;
});

const buttons = () => [...host.querySelectorAll('button')];
const button = (label: string) => {
  const found = buttons().find((b) => b.textContent?.trim() === label);
  if (!found) throw new Error(`no button ${label} in ${host.textContent}`);
  return found;
};
const statuses = () => [...host.querySelectorAll('.tv-sync-card-status')].map((s) => s.textContent);
const select = () => host.querySelector<HTMLSelectElement>('select');
const options = () => [...(select()?.options ?? [])].map((o) => o.textContent);
const message = () => host.querySelector('.tv-sync-message')?.textContent ?? null;
const calls = (path: string) => service.requests.filter((r) => r.path === path && r.method !== 'OPTIONS');
const click = async (label: string) => {
  await step(() => button(label).click());
  await settle();
};
const choose = async (fullName: string) => {
  await step(() => {
    select()!.value = fullName;
    select()!.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await settle();
};
/** Answers every confirmation question the way the desktop shell does: later, with a promise. */
const answerQuestions = (yes: boolean) => {
  const asked = vi.fn(() => Promise.resolve(yes));
  vi.stubGlobal('confirm', asked);
  return asked;
};

describe('the panel in each state', () => {
  it.each([
    ['the shell while the user is not known yet', false, undefined],
    ['the shell signed out', false, null],
  ])('%s shows the sign-in card alone', async (_label, web, user) => {
    Object.assign(platform, { isWeb: web, isDesktopShell: !web });
    await open(user);
    expect(host.querySelector('h2')?.textContent).toBe('Sign in to Tovren');
    expect(host.textContent).toContain(
      "Sync your workspace across devices. We'll open your browser to sign in, then bring you back to Tovren.",
    );
    expect(buttons().map((b) => b.textContent)).toEqual(['Sign in with GitHub']);
    expect(service.requests).toEqual([]);
  });

  it('the shell gives way to the page once the user is known', async () => {
    Object.assign(platform, { isWeb: false, isDesktopShell: true });
    vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify({ connected: false }))));
    await open(undefined);
    await step(() => (app.service.currentUser.value = USER));
    expect(host.querySelector('h2')).toBeNull();
    expect(statuses()).toEqual(['✓ synced', 'not connected']);
  });

  it('the web signed out shows the page, never the shell card', async () => {
    await open(null);
    expect(host.querySelector('.tv-sync-signin')).toBeNull();
    expect(statuses()).toEqual(['✓ synced', 'not connected']);
  });

  it('signed in without GitHub: the database card, the offer to connect and the switch', async () => {
    // Ten minutes reads the same for half a minute either way, however slowly the panel opens.
    localStorage.setItem('tovren.lastSynced', String(Date.now() - 600_000));
    await open(USER);
    expect(statuses()).toEqual(['✓ synced · 10m ago', 'not connected']);
    expect(host.querySelector('.tv-sync-card-status')?.className).toContain('tv-sync-accent');
    expect(buttons().map((b) => b.textContent)).toEqual(['', 'Connect GitHub']);
    expect(host.querySelector('.tv-sync-switch')?.getAttribute('title')).toBe(
      'Connect GitHub and choose a repo to enable auto-push on save.',
    );
    expect(calls('/api/github/status')).toHaveLength(1);
    expect(calls('/api/github/repos')).toEqual([]);
  });

  it('connected with a repository: login, target, branch line and both actions', async () => {
    await open(USER, { repo: REPO });
    expect(statuses()).toEqual(['✓ synced', '✓ @octo']);
    expect(options()).toEqual(['octo/notes (private)']);
    expect(select()!.value).toBe('octo/notes');
    expect(host.querySelector('.tv-sync-repo-line')?.textContent).toBe('branch main · last synced never');
    expect([button('Sync now').disabled, button('Sync now').title]).toEqual([false, 'Commit all workspace files to GitHub']);
    expect([button('Pull').disabled, button('Pull').title]).toEqual([false, "Replace workspace files with the repo's contents"]);
    expect(host.querySelector('.tv-sync-switch')?.getAttribute('title')).toBe(
      'When on, edits auto-push to GitHub (debounced). Tovren DB autosave is always on.',
    );
  });

  it('connected without a repository: the first option and both actions held back', async () => {
    await open(USER, {});
    expect(statuses()[1]).toBe('✓ @octo');
    expect(options()).toEqual(['Choose a repository…', 'octo/notes (private)']);
    expect(host.querySelector('.tv-sync-repo-line')).toBeNull();
    for (const label of ['Sync now', 'Pull']) expect([button(label).disabled, button(label).title]).toEqual([true, 'Choose a repo first']);
  });

  it('a push running while a repository is chosen: the choice ends, "Sync now" stays disabled', async () => {
    await open(USER, { repo: REPO });
    const held = hold((r) => r.path === '/api/github/push');
    await step(() => button('Sync now').click());
    await vi.waitFor(() => expect(held).toHaveLength(1), { timeout: 10_000 });
    expect([button('Syncing…').disabled, button('Pull').disabled]).toEqual([true, true]);
    await step(() => {
      select()!.value = 'octo/notes';
      select()!.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await vi.waitFor(() => expect(message()).toBe('Target set to octo/notes'), { timeout: 10_000 });
    expect([button('Syncing…').disabled, button('Pull').disabled, select()!.disabled]).toEqual([true, true, false]);
    held[0]!();
    await settle();
    expect(message()).toBe('Pushed · 0000000');
    expect([button('Sync now').disabled, button('Pull').disabled]).toEqual([false, false]);
  });

  it.each([
    ['without a text', { status: 500 }, 'Push failed'],
    ['with its own text', { status: 400, body: { ok: false, error: 'protected branch' } }, 'protected branch'],
  ])('a failed push %s says so and frees the actions', async (_label, answer, shown) => {
    await open(USER, { repo: REPO });
    service.override('POST', '/api/github/push', answer);
    await click('Sync now');
    expect(message()).toBe(shown);
    expect(button('Sync now').disabled).toBe(false);
  });

  it('a lost GitHub link turns the card back to "not connected"', async () => {
    await open(USER, { repo: REPO });
    service.refuseGitHub(true);
    await click('Sync now');
    expect(statuses()[1]).toBe('not connected');
    service.refuseGitHub(false);
  });

  it('a failed cloud save turns the database card to this device only, until a save is taken', async () => {
    localStorage.setItem('tovren.lastSynced', String(Date.now()));
    await open(USER);
    service.override('PUT', '/api/files', { status: 503 });
    await step(async () => {
      app.pipeline.persistFile('notes.md', 'one');
      await app.cloud.cloudSavesSettled();
    });
    const card = () => host.querySelector('.tv-sync-card-status')!;
    expect([card().textContent, card().classList.contains('tv-sync-removal')]).toEqual(['✕ saved on this device only', true]);
    service.clearOverrides();
    await step(async () => {
      app.pipeline.persistFile('notes.md', 'two');
      await app.cloud.cloudSavesSettled();
    });
    expect([card().textContent, card().classList.contains('tv-sync-accent')]).toEqual(['✓ synced · just now', true]);
  });

  it('with two files, one failing, stays on this device only until that file is saved', async () => {
    await open(USER);
    const saveOf = (path: string) => (r: Request) => r.method === 'PUT' && JSON.parse(r.body).path === path;
    const card = () => statuses()[0];
    const held = hold(saveOf('late.md'), { status: 503 });
    await step(() => app.pipeline.persistFile('late.md', 'a'));
    await vi.waitFor(() => expect(held).toHaveLength(1), { timeout: 10_000 });
    await step(() => app.pipeline.persistFile('quick.md', 'b'));
    await vi.waitFor(() => expect(service.account(token).files.get('quick.md')?.content).toBe('b'), { timeout: 10_000 });
    held[0]!();
    await step(() => app.cloud.cloudSavesSettled());
    expect(card()).toBe('✕ saved on this device only');
    await step(async () => {
      app.pipeline.persistFile('quick.md', 'c');
      await app.cloud.cloudSavesSettled();
    });
    expect(card()).toBe('✕ saved on this device only');
    service.setAnswerHook(undefined);
    await step(async () => {
      app.pipeline.persistFile('late.md', 'd');
      await app.cloud.cloudSavesSettled();
    });
    expect(card()).toBe('✓ synced · just now');
  });

  it('a failed repository list leaves the first option and is not asked for again', async () => {
    service.override('GET', '/api/github/repos', { status: 500 });
    await open(USER, {});
    expect(options()).toEqual(['Choose a repository…']);
    await step(() => select()!.dispatchEvent(new FocusEvent('focus')));
    await settle();
    expect(calls('/api/github/repos')).toHaveLength(1);
  });

  it('a current repository the list does not hold keeps an option that chooses nothing', async () => {
    service.override('GET', '/api/github/repos', {
      status: 200,
      body: { repos: [{ fullName: 'octo/notes', owner: 'octo', name: 'notes', defaultBranch: 'main', private: false }] },
    });
    await open(USER, { repo: { owner: 'octo', name: 'other', branch: 'dev' } });
    expect(options()).toEqual(['octo/other', 'octo/notes']);
    await choose('octo/other');
    expect(calls('/api/github/repo')).toEqual([]);
    expect(message()).toBeNull();
  });
});

describe('the GitHub operations', () => {
  it('a new repository keeps Pull disabled until a push to it succeeds', async () => {
    await open(USER, { repo: REPO });
    await click('+ New repository');
    const field = host.querySelector<HTMLInputElement>('.tv-sync-field')!;
    expect([document.activeElement, field.placeholder, button('Create & sync here').disabled]).toEqual([field, 'new-repo-name', true]);
    await step(() => {
      field.value = '  fresh  ';
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await step(() => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await settle();
    expect(JSON.parse(calls('/api/github/create-repo')[0]!.body)).toEqual({ name: 'fresh', private: true });
    expect(message()).toBe('Created octo/fresh — press “Sync now” to push your files');
    expect(host.querySelector('.tv-sync-field')).toBeNull();
    expect(select()!.value).toBe('octo/fresh');
    expect([button('Pull').disabled, button('Pull').title]).toEqual([
      true,
      'This new repo is empty — use Sync now to push your files first',
    ]);
    service.override('POST', '/api/github/push', { status: 500 });
    await click('Sync now');
    expect(button('Pull').disabled).toBe(true);
    service.clearOverrides();
    await click('Sync now');
    expect(button('Pull').disabled).toBe(false);
  });

  it('Escape closes the form and keeps the name, Cancel empties it; a refused creation keeps the form', async () => {
    await open(USER, {});
    await click('+ New repository');
    const type = (text: string) =>
      step(() => {
        const field = host.querySelector<HTMLInputElement>('.tv-sync-field')!;
        field.value = text;
        field.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await type('kept');
    await step(() => host.querySelector('.tv-sync-field')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    await click('+ New repository');
    expect(host.querySelector<HTMLInputElement>('.tv-sync-field')!.value).toBe('kept');
    await step(() => host.querySelector<HTMLInputElement>('.tv-sync-check input')!.click());
    service.override('POST', '/api/github/create-repo', { status: 500 });
    await click('Create & sync here');
    expect(message()).toBe('Could not create repo');
    expect(JSON.parse(calls('/api/github/create-repo')[0]!.body)).toEqual({ name: 'kept', private: false });
    await click('Cancel');
    await click('+ New repository');
    expect(host.querySelector<HTMLInputElement>('.tv-sync-field')!.value).toBe('');
  });

  it('Pull answered no sends nothing and keeps the message; yes pulls and counts', async () => {
    await open(USER, { repo: REPO });
    await click('Sync now');
    const asked = answerQuestions(false);
    await click('Pull');
    expect(asked).toHaveBeenCalledWith("Pull will overwrite workspace files with the repo's contents. Continue?");
    expect([calls('/api/github/pull'), message()]).toEqual([[], 'Pushed · 0000000']);
    answerQuestions(true);
    service.override('POST', '/api/github/pull', { status: 200, body: { ok: true } });
    await click('Pull');
    expect(message()).toBe('Pulled 0 file(s)');
  });

  it('a push answered without a commit says "ok"; Disconnect asks nothing', async () => {
    await open(USER, { repo: REPO });
    const asked = answerQuestions(true);
    service.override('POST', '/api/github/push', { status: 200, body: { ok: true } });
    await click('Sync now');
    expect(message()).toBe('Pushed · ok');
    await click('Disconnect');
    expect([asked.mock.calls.length, statuses()[1], calls('/api/github/disconnect').length]).toEqual([0, 'not connected', 1]);
  });

  it('Connect GitHub asks first; no sends nothing', async () => {
    await open(USER);
    const asked = answerQuestions(false);
    await click('Connect GitHub');
    expect(asked).toHaveBeenCalledWith(
      'Connect GitHub for sync?\n\nTovren will request the "repo" scope, which grants read and write access to your public and private repositories so it can push/pull the repo you select. You can disconnect at any time.',
    );
    expect(window.location.pathname).toBe('/app');
  });

  it('in the shell a yes to Connect GitHub does nothing more', async () => {
    Object.assign(platform, { isWeb: false, isDesktopShell: true });
    const sent = vi.fn(async (..._args: unknown[]) => new Response(JSON.stringify({ connected: false })));
    vi.stubGlobal('fetch', sent);
    await open(USER);
    answerQuestions(true);
    await click('Connect GitHub');
    expect(sent.mock.calls.map(([url]) => String(url))).not.toContainEqual(expect.stringContaining('/api/github/connect'));
    expect(window.location.pathname).toBe('/app');
  });

  it('the switch turns auto-sync off and on', async () => {
    await open(USER);
    const track = () => host.querySelector<HTMLButtonElement>('[role="switch"]')!;
    expect(track().getAttribute('aria-checked')).toBe('true');
    await step(() => track().click());
    expect([app.store.autoSync.value, track().getAttribute('aria-checked')]).toEqual([false, 'false']);
  });
});

describe('the address after the GitHub round trip', () => {
  it.each([
    ['/app?github=connected#files', '/app#files'],
    ['/app?join=abc&github=connected&x=1#top', '/app?join=abc&x=1#top'],
    ['/app?x=1', '/app?x=1'],
  ])('%s becomes %s without a new history entry', async (from, to) => {
    window.history.replaceState(null, '', from);
    const entries = window.history.length;
    await open(USER);
    expect([window.location.pathname + window.location.search + window.location.hash, window.history.length]).toEqual([to, entries]);
    window.history.replaceState(null, '', '/app');
  });
});

describe('formatSyncAge', () => {
  it.each([
    [4, 'just now'],
    [5, '5s ago'],
    [59, '59s ago'],
    [60, '1m ago'],
    [89, '1m ago'],
    [90, '2m ago'],
    [3569, '59m ago'],
    [3570, '1h ago'],
    [84_569, '23h ago'],
    [-30, 'just now'],
  ])('%i s ago gives %s', async (seconds, text) => {
    vi.useFakeTimers({ now: new Date('2026-03-01T12:00:00Z') });
    const { formatSyncAge } = await import('../../web/account/syncAge');
    expect(formatSyncAge(Date.now() - seconds * 1000)).toBe(text);
  });

  it('gives the date from 84,570 s on and "never" without a time', async () => {
    vi.useFakeTimers({ now: new Date('2026-03-01T12:00:00Z') });
    const { formatSyncAge } = await import('../../web/account/syncAge');
    const time = Date.now() - 84_570_000;
    expect(formatSyncAge(time)).toBe(new Date(time).toLocaleDateString());
    expect([formatSyncAge(undefined), formatSyncAge(0)]).toEqual(['never', 'never']);
  });

  it('the database card moves its age on every 30 s', async () => {
    vi.useFakeTimers({ now: new Date('2026-03-01T12:00:00Z'), toFake: ['setInterval', 'clearInterval', 'Date'] });
    localStorage.setItem('tovren.lastSynced', String(Date.now()));
    await open(USER);
    expect(statuses()[0]).toBe('✓ synced · just now');
    await step(() => vi.advanceTimersByTime(30_000));
    expect(statuses()[0]).toBe('✓ synced · 30s ago');
    await step(() => vi.advanceTimersByTime(60_000));
    expect(statuses()[0]).toBe('✓ synced · 2m ago');
  });
});
