// The editor pane of the hosted page against the stand-in service: a file this device has kept
// text of is shown without asking the service; one it has not is read from the cloud copy.
import { afterAll, beforeAll, beforeEach, afterEach, expect, it, vi } from 'vitest';
import { SESSION_COOKIE, startHostedService } from '../servers/hostedService.mjs';
import { dropSelectionEvents, freshApp, mount, step, unmount, type Store } from './freshApp';

vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false, coarsePointer: false }));
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
let service: Service;
let token: string;
let store: Store;

beforeAll(async () => {
  service = await startHostedService();
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${service.url}/app`);
  token = service.createSession({ name: 'Ada', email: 'a@x', avatar_url: null });
  document.cookie = `${SESSION_COOKIE}=${token}; path=/`;
  for (const path of ['docs/README.md', 'src/model.ts']) {
    const answer = await fetch(`${service.url}/api/files`, {
      method: 'PUT',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
      body: JSON.stringify({ path, content: `cloud copy of ${path}\n`, language: 'text' }),
    });
    expect(answer.ok).toBe(true);
  }
});
afterAll(() => service.close());

beforeEach(async () => {
  dropSelectionEvents();
  localStorage.clear();
  const app = await freshApp(() => import('../../web/editor/EditorPane'));
  store = app.store;
  await mount(<app.EditorPane />);
});
afterEach(async () => {
  await unmount();
  vi.restoreAllMocks();
});

const cloudReads = (path: string) =>
  service.requests.filter((r) => r.method === 'GET' && r.path === '/api/files' && r.query === `path=${encodeURIComponent(path)}`).length;
const shown = () => store.currentEditor.value?.state.doc.toString();

it('shows a cached file without a cloud read, and reads the cloud copy of one without a cache entry', async () => {
  const { writeBufferCache } = await import('../../web/vcs/localStore');
  writeBufferCache('docs/README.md', 'kept on this device\n');
  await step(() => store.openPath('docs/README.md'));
  expect(shown()).toBe('kept on this device\n');

  await step(() => store.openPath('src/model.ts'));
  for (let turn = 0; turn < 100 && shown() !== 'cloud copy of src/model.ts\n'; turn++) {
    await step(() => new Promise((resolve) => setTimeout(resolve, 5)));
  }
  expect(shown()).toBe('cloud copy of src/model.ts\n');
  expect(cloudReads('docs/README.md')).toBe(0);
  expect(cloudReads('src/model.ts')).toBe(1);
  // The cloud text counts as an edit: its save is sent before the service goes.
  const { flushEditorSave } = await import('../../web/editor/useFileEditor');
  const { cloudSavesSettled } = await import('../../web/account/cloudFiles');
  await step(() => flushEditorSave());
  await cloudSavesSettled();
});
