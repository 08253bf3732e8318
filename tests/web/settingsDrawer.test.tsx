// The settings drawer against the stand-in service, in the desktop shell and the hosted web app.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { SESSION_COOKIE, startHostedService } from '../servers/hostedService.mjs';
import { countFetches } from './fetchesInFlight';
import { arrival, freshApp, key, mockPlatform, mount, step, unmount, type Store } from './freshApp';

type Service = Awaited<ReturnType<typeof startHostedService>>;
type Kind = 'web' | 'desktopShell';
type UserState = 'unknown' | 'signedOut' | 'signedIn';

const USER = { name: 'Ada Lovelace', email: 'ada@example.test', avatar_url: null };
const TOKEN_KEY = 'tovren.native.token';
const WAIT = { timeout: 10_000 };

let service: Service;
let store: Store;
let client: typeof import('../../web/account/service');
let prediction: typeof import('../../web/editor/prediction');
let github: typeof import('../../web/account/github');
let host: HTMLElement;
let token: string;

// Requests still on their way; a step waits for them.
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

afterEach(async () => {
  await unmount();
  vi.doUnmock('../../web/shell/platform');
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
  service.clearOverrides();
  service.requests.length = 0;
  document.cookie = `${SESSION_COOKIE}=; path=/; max-age=0`;
  localStorage.clear();
});

/** The open drawer on fresh modules, for a user of a new account of the stand-in. */
async function openDrawer(kind: Kind, user: UserState = 'signedIn', ai?: object, waitForLoad = true): Promise<void> {
  await mockPlatform({ isWeb: kind === 'web', isDesktopShell: kind === 'desktopShell', isMobileShell: false });
  vi.stubEnv('VITE_TOVREN_SERVICE_BASE_URL', service.url);
  token = service.createSession(USER);
  if (ai) Object.assign(service.account(token).ai, ai);
  if (user === 'signedIn') {
    if (kind === 'web') document.cookie = `${SESSION_COOKIE}=${token}; path=/`;
    else localStorage.setItem(TOKEN_KEY, token);
  }
  const app = await freshApp(async () => ({
    drawer: await import('../../web/shell/SettingsDrawer'),
    client: await import('../../web/account/service'),
    prediction: await import('../../web/editor/prediction'),
    github: await import('../../web/account/github'),
  }));
  ({ store, client, prediction, github } = app);
  client.currentUser.value = user === 'unknown' ? undefined : user === 'signedOut' ? null : USER;
  store.settingsOpen.value = true;
  host = await mount(<app.drawer.SettingsDrawer />);
  await arrival(() => import('../../web/shell/settings/SettingsPanel'));
  if (user === 'signedIn' && waitForLoad) await settle();
}

/** Lets requests under way reach the stand-in and their answers reach the drawer. */
async function settle(): Promise<void> {
  await vi.waitFor(() => expect(fetches.inFlight()).toBe(0), WAIT);
  // The answer's own continuation, and any request it starts, run after the fetch settles.
  await step(() => new Promise((resolve) => setTimeout(resolve, 0)));
  if (fetches.inFlight() > 0) await settle();
}

const drawer = () => host.querySelector('[role="dialog"][aria-label="Settings"]');
const sectionTitles = () => [...host.querySelectorAll('.tv-settings-title')].map((title) => title.textContent);
const buttons = () => [...host.querySelectorAll<HTMLButtonElement>('button')];
const button = (text: string) => {
  const found = buttons().find((b) => b.textContent?.trim() === text || b.title === text);
  if (!found) throw new Error(`no button "${text}" among ${buttons().map((b) => b.textContent).join(' | ')}`);
  return found;
};
const hasButton = (text: string) => buttons().some((b) => b.textContent?.trim() === text);
const field = (label: string) => {
  const found = [...host.querySelectorAll('label')].find((l) => l.querySelector('.tv-settings-label')?.textContent === label);
  return found?.querySelector<HTMLInputElement | HTMLSelectElement>('input, select') ?? null;
};
const click = (text: string) => step(() => button(text).click());

async function type(label: string, value: string): Promise<void> {
  const input = field(label);
  if (!input) throw new Error(`no field ${label}`);
  await step(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function choose(provider: string): Promise<void> {
  const select = field('Provider') as HTMLSelectElement;
  await step(() => {
    select.value = provider;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

async function typeConfirmation(value: string): Promise<HTMLInputElement> {
  const input = host.querySelector<HTMLInputElement>('input[placeholder="Type DELETE to confirm"]')!;
  await step(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
  return input;
}

const puts = () => service.requests.filter((r) => r.method === 'PUT' && r.path === '/api/ai/config').map((r) => r.body);
const accountCalls = () => service.requests.filter((r) => r.path.startsWith('/api/account/'));

describe('sections', () => {
  const ALL = ['THEME', 'ACCENT COLOR', 'AI PREDICTION', 'GITHUB SYNC', 'ACCOUNT', 'DANGER ZONE'];
  const WITHOUT_USER = ['THEME', 'ACCENT COLOR', 'GITHUB SYNC'];
  it.each([
    ['desktopShell', 'unknown', [...WITHOUT_USER, 'ACCOUNT'], true],
    ['desktopShell', 'signedOut', [...WITHOUT_USER, 'ACCOUNT'], true],
    ['desktopShell', 'signedIn', ALL, false],
    ['web', 'unknown', WITHOUT_USER, false],
    ['web', 'signedOut', WITHOUT_USER, false],
    ['web', 'signedIn', ALL, false],
  ] as const)('%s with the user %s shows %j', async (kind, user, titles, signInButtons) => {
    await openDrawer(kind, user);
    expect(sectionTitles()).toEqual(titles);
    expect(hasButton('Sign in with GitHub')).toBe(signInButtons);
    expect(hasButton('Sign in with Google')).toBe(signInButtons);
    expect(hasButton('Sign out')).toBe(user === 'signedIn');
  });

  it('gives way to the signed-in sections when the user becomes known, and back on sign-out', async () => {
    await openDrawer('desktopShell', 'signedOut');
    localStorage.setItem(TOKEN_KEY, token);
    await step(() => (client.currentUser.value = USER));
    await settle();
    expect(sectionTitles()).toEqual(['THEME', 'ACCENT COLOR', 'AI PREDICTION', 'GITHUB SYNC', 'ACCOUNT', 'DANGER ZONE']);
    expect(host.querySelector('.tv-settings-account')?.textContent).toBe('AAda Lovelaceada@example.test');

    await click('Sign out');
    await settle();
    expect(service.requests.some((r) => r.path === '/api/logout')).toBe(true);
    expect(localStorage.getItem(TOKEN_KEY)).toBeNull();
    expect(drawer()).not.toBeNull();
    expect(sectionTitles()).toEqual(['THEME', 'ACCENT COLOR', 'GITHUB SYNC', 'ACCOUNT']);
    expect(hasButton('Sign in with GitHub')).toBe(true);
  });
});

describe('opening and closing', () => {
  it('closes on the outside layer and the close button, never on Escape or a click inside', async () => {
    await openDrawer('desktopShell', 'signedOut');
    key({ key: 'Escape' });
    key({ key: 'Escape' }, drawer()!);
    await step(() => (drawer() as HTMLElement).click());
    await step(() => host.querySelector<HTMLElement>('.tv-settings-title')!.click());
    expect(store.settingsOpen.value).toBe(true);

    await click('Close settings');
    expect(store.settingsOpen.value).toBe(false);
    expect(drawer()).toBeNull();

    await step(() => (store.settingsOpen.value = true));
    await step(() => host.querySelector<HTMLElement>('.tv-settings-layer')!.click());
    expect(store.settingsOpen.value).toBe(false);
  });

  it('starts afresh on every opening', async () => {
    await openDrawer('desktopShell', 'signedIn');
    await choose('openai');
    await type('API key', 'sk-typed');
    await click('Delete my account');
    await typeConfirmation('DEL');
    await step(() => (store.settingsOpen.value = false));
    await step(() => (store.settingsOpen.value = true));
    expect(field('Provider')!.value).toBe('local');
    expect(field('API key')).toBeNull();
    expect(hasButton('Delete my account')).toBe(true);
    expect(host.querySelector('input[placeholder="Type DELETE to confirm"]')).toBeNull();
  });
});

describe('theme and accent', () => {
  it('presses the current theme and accent, the accent compared without letter case', async () => {
    localStorage.setItem('tovren.accent', '#5B8CFF');
    localStorage.setItem('tovren.theme', 'light');
    await openDrawer('web', 'signedOut');
    const pressed = () => buttons().filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.textContent || b.title);
    expect(buttons().filter((b) => b.classList.contains('tv-settings-swatch')).map((b) => b.title)).toEqual([
      '#ff6400',
      '#3ddc97',
      '#5b8cff',
      '#c792ea',
      '#ff5d8f',
      '#ffb020',
    ]);
    expect(pressed()).toEqual(['Light', '#5b8cff']);

    await click('Dark');
    await click('#ffb020');
    expect(pressed()).toEqual(['Dark', '#ffb020']);
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(document.documentElement.style.getPropertyValue('--accent')).toBe('#ffb020');
    expect([localStorage.getItem('tovren.theme'), localStorage.getItem('tovren.accent')]).toEqual(['dark', '#ffb020']);
  });
});

describe('prediction settings', () => {
  it.each([
    ['local', {}, '{"provider":"local"}'],
    ['hosted', { Model: 'ignored' }, '{"provider":"hosted"}'],
    ['ollama', { 'Server URL': ' http://127.0.0.1:11434/ ', Model: '  llama3.2 ' }, '{"provider":"ollama","model":"llama3.2","ollamaUrl":"http://127.0.0.1:11434/"}'],
    ['ollama', { 'Server URL': '', Model: '' }, '{"provider":"ollama","model":"","ollamaUrl":""}'],
    ['anthropic', { Model: ' claude-3-5-haiku-latest ', 'API key': ' sk-ant 1 ' }, '{"provider":"anthropic","model":"claude-3-5-haiku-latest","apiKey":" sk-ant 1 "}'],
    ['openai', { Model: 'gpt-4o-mini ' }, '{"provider":"openai","model":"gpt-4o-mini"}'],
  ])('saving %s with %j sends %s', async (provider, typed, body) => {
    await openDrawer('desktopShell');
    // Every provider is offered to a signed-in user.
    expect([...(field('Provider') as HTMLSelectElement).options].map((o) => [o.value, o.textContent])).toEqual([
      ['local', 'Local heuristics'],
      ['ollama', 'Ollama (local server)'],
      ['anthropic', 'Anthropic'],
      ['openai', 'OpenAI'],
      ['hosted', 'Hosted model'],
    ]);
    await choose('anthropic');
    await type('Model', 'ignored');
    await choose(provider);
    for (const [label, value] of Object.entries(typed)) if (field(label)) await type(label, value);
    await click('Save');
    await settle();
    expect(puts()).toEqual([body]);
    expect(hasButton('Saved ✓')).toBe(true);
    expect(prediction.predictionConfig.value.provider).toBe(provider);
    if (field('API key')) expect(field('API key')!.value).toBe('');
  });

  it('shows each provider its own fields, keeps the typed text across a switch and drops the saved mark', async () => {
    await openDrawer('desktopShell');
    const labels = () => [...host.querySelectorAll('.tv-settings-label')].map((l) => l.textContent);
    const note = () => host.querySelector('.tv-settings-note')?.textContent ?? null;
    expect(labels()).toEqual(['Provider']);
    expect(note()).toMatch(/^Fast offline completions from built-in heuristics/);
    await choose('ollama');
    expect(labels()).toEqual(['Provider', 'Server URL', 'Model']);
    expect([field('Server URL')!.getAttribute('placeholder'), field('Model')!.getAttribute('placeholder')]).toEqual([
      'http://localhost:11434',
      'llama3.2',
    ]);
    await type('Model', 'my-model');
    await click('Save');
    await settle();
    expect(hasButton('Saved ✓')).toBe(true);
    await choose('openai');
    expect(hasButton('Saved ✓')).toBe(false);
    expect(hasButton('Save')).toBe(true);
    expect(labels()).toEqual(['Provider', 'Model', 'API key']);
    expect(field('Model')!.value).toBe('my-model');
    expect(field('Model')!.getAttribute('placeholder')).toBe('gpt-4o-mini');
    expect(field('API key')!.getAttribute('type')).toBe('password');
    await choose('hosted');
    expect(labels()).toEqual(['Provider']);
    expect(note()).toMatch(/hosted model/);
  });

  it('takes the stored settings when the load ends, also over what was typed', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    service.setAnswerHook(async (request) => {
      if (request.method === 'GET' && request.path === '/api/ai/config') await held;
      return undefined;
    });
    try {
      await openDrawer('desktopShell', 'signedIn', { provider: 'ollama', model: 'stored-model', ollamaUrl: 'http://127.0.0.1:9' }, false);
      await choose('anthropic');
      await type('Model', 'typed-model');
      await type('API key', 'sk-kept');
      release();
      await settle();
      expect(field('Provider')!.value).toBe('ollama');
      expect([field('Server URL')!.value, field('Model')!.value]).toEqual(['http://127.0.0.1:9', 'stored-model']);
      await choose('anthropic');
      expect(field('API key')!.value).toBe('sk-kept');
    } finally {
      service.setAnswerHook(undefined);
    }
  });

  it('shows the saved key and its clear button from `hasKey` alone, whichever key provider is chosen', async () => {
    await openDrawer('desktopShell', 'signedIn', { provider: 'openai', model: 'gpt-4o-mini' });
    const keyField = () => field('API key')!;
    await choose('openai');
    await type('API key', 'sk-secret');
    await click('Save');
    await settle();
    expect(keyField().value).toBe('');
    expect(keyField().getAttribute('placeholder')).toBe('Key saved — type to replace');
    expect(hasButton('Clear saved key')).toBe(true);

    await choose('anthropic');
    expect(keyField().getAttribute('placeholder')).toBe('Key saved — type to replace');
    expect(hasButton('Clear saved key')).toBe(true);

    await choose('openai');
    await type('Model', ' gpt-4o ');
    await click('Clear saved key');
    await settle();
    expect(puts().at(-1)).toBe('{"provider":"openai","model":"gpt-4o","apiKey":""}');
    expect(service.account(token).apiKeys.has('openai')).toBe(false);
    expect(keyField().getAttribute('placeholder')).toBe('Paste your API key');
    expect(hasButton('Clear saved key')).toBe(false);
    expect(hasButton('Saved ✓')).toBe(false);
    expect(field('Model')!.value).toBe(' gpt-4o ');
  });

  it('keeps the input of a failed save and shows nothing; a 401 removes the section', async () => {
    await openDrawer('desktopShell');
    await choose('ollama');
    await type('Model', 'kept');
    service.override('PUT', '/api/ai/config', { status: 500, body: { error: 'down' } });
    await click('Save');
    await settle();
    expect(hasButton('Save')).toBe(true);
    expect(field('Model')!.value).toBe('kept');
    expect(sectionTitles()).toContain('AI PREDICTION');

    service.override('PUT', '/api/ai/config', { status: 401, body: { error: 'unauthorized' } });
    await click('Save');
    await settle();
    expect(client.currentUser.value).toBeNull();
    expect(sectionTitles()).not.toContain('AI PREDICTION');
  });

  it('shows "Saving…" while the save runs', async () => {
    await openDrawer('desktopShell');
    service.override('PUT', '/api/ai/config', { delayMs: 300 });
    await click('Save');
    expect(button('Saving…').disabled).toBe(true);
    await settle();
    await vi.waitFor(() => expect(hasButton('Saved ✓')).toBe(true), WAIT);
  });
});

describe('GitHub card', () => {
  it.each([
    [{ connected: false }, 'Not connected', false],
    [{ connected: true, login: 'octo', repo: { owner: 'octo', name: 'notes', branch: 'main' } }, 'octo/notes', true],
    [{ connected: true, login: 'octo' }, '@octo · choose a repo', true],
    [{ connected: true }, 'connected', true],
  ])('%j reads %s', async (state, line, accent) => {
    await openDrawer('web', 'signedOut');
    await step(() => (github.githubState.value = state));
    const status = host.querySelector('.tv-settings-github-status')!;
    expect(status.textContent).toBe(line);
    expect(status.classList.contains('tv-settings-connected')).toBe(accent);
    expect(host.querySelector('.tv-settings-github')!.textContent).toBe(`GitHub${line}Manage →`);
  });

  it('opens the Sync panel and closes the drawer', async () => {
    await openDrawer('desktopShell', 'signedOut');
    await step(() => host.querySelector<HTMLElement>('.tv-settings-github')!.click());
    expect(store.activeView.value).toBe('devices');
    expect(store.settingsOpen.value).toBe(false);
  });
});

describe('danger zone', () => {
  it.each([
    ['DELETE', true],
    [' delete ', true],
    ['Delete', true],
    ['DELET', false],
    ['DELETED', false],
    ['', false],
  ])('the word %j enables the confirm button: %s', async (word, enabled) => {
    await openDrawer('desktopShell');
    await click('Delete my account');
    const input = await typeConfirmation(word);
    expect(document.activeElement).toBe(input);
    expect(button('Delete forever').disabled).toBe(!enabled);
    if (!enabled) {
      await step(() => key({ key: 'Enter' }, input));
      await settle();
      expect(accountCalls()).toEqual([]);
      expect(client.currentUser.value).toEqual(USER);
    }
  });

  it('shows each confirmation with its own texts, and Cancel closes it', async () => {
    await openDrawer('web');
    await click('Delete all my data');
    const box = () => host.querySelector('.tv-settings-confirm')?.textContent ?? null;
    expect(box()).toBe(
      'Delete all your data?Permanently erases your files, shares, and connected services but keeps your account. ' +
        'This cannot be undone.CancelErase data',
    );
    await click('Cancel');
    expect(box()).toBeNull();
    await click('Delete my account');
    expect(box()).toBe(
      'Delete your account?Permanently removes your account, files, shares, and connected services (GitHub, AI). ' +
        'This cannot be undone.CancelDelete forever',
    );
  });

  it.each([
    ['desktopShell', 'Delete my account', 'Delete forever', '/api/account/delete'],
    ['desktopShell', 'Delete all my data', 'Erase data', '/api/account/wipe'],
    ['web', 'Delete my account', 'Delete forever', '/api/account/delete'],
  ] as const)('%s: a failed "%s" keeps the box, its text and the session', async (kind, open, confirm, route) => {
    await openDrawer(kind);
    service.override('POST', route, { status: 500, delayMs: 200, body: { error: 'down' } });
    await click(open);
    const input = await typeConfirmation(' delete ');
    await step(() => key({ key: 'Enter' }, input));
    expect(button('Deleting…').disabled).toBe(true);
    expect(button('Cancel').disabled).toBe(true);
    // A second Enter while the first runs sends nothing more.
    await step(() => key({ key: 'Enter' }, input));
    const failure = () => host.querySelector('.tv-settings-confirm-failed')?.textContent;
    await vi.waitFor(() => step(() => expect(failure()).toBe('Something went wrong — please try again.')), WAIT);
    expect(accountCalls().map((r) => r.path)).toEqual([route]);
    expect(input.value).toBe(' delete ');
    expect(button(confirm).disabled).toBe(false);
    expect(button('Cancel').disabled).toBe(false);
    expect(client.currentUser.value).toEqual(USER);
    expect(store.settingsOpen.value).toBe(true);
    if (kind === 'desktopShell') expect(localStorage.getItem(TOKEN_KEY)).toBe(token);

    // Opening it again starts with an empty field and no failure line.
    await click('Cancel');
    await click(open);
    expect(host.querySelector('.tv-settings-confirm-failed')).toBeNull();
    expect(host.querySelector<HTMLInputElement>('input[placeholder="Type DELETE to confirm"]')!.value).toBe('');
  });

  it('a confirmed deletion ends the session and closes the drawer', async () => {
    await openDrawer('desktopShell');
    await click('Delete my account');
    await typeConfirmation('DELETE');
    await click('Delete forever');
    await settle();
    expect(accountCalls().map((r) => r.path)).toEqual(['/api/account/delete']);
    expect(service.userOf(token)).toBeUndefined();
    expect(client.currentUser.value).toBeNull();
    expect(localStorage.getItem(TOKEN_KEY)).toBeNull();
    expect(store.settingsOpen.value).toBe(false);
  });

  it('a confirmed wipe reloads the page with the session kept', async () => {
    await openDrawer('desktopShell', 'signedIn', { provider: 'hosted' });
    const reload = vi.spyOn(window.location, 'reload').mockImplementation(() => {});
    await click('Delete all my data');
    await typeConfirmation('delete');
    await click('Erase data');
    await settle();
    expect(reload).toHaveBeenCalledTimes(1);
    expect(service.account(token).ai.provider).toBe('local');
    expect(localStorage.getItem(TOKEN_KEY)).toBe(token);
    expect(client.currentUser.value).toEqual(USER);
  });

  it('a wipe that cannot reload closes the drawer instead', async () => {
    await openDrawer('web');
    vi.spyOn(window.location, 'reload').mockImplementation(() => {
      throw new Error('no reload here');
    });
    await click('Delete all my data');
    await typeConfirmation('DELETE');
    await click('Erase data');
    await settle();
    expect(store.settingsOpen.value).toBe(false);
    expect(client.currentUser.value).toEqual(USER);
  });
});
