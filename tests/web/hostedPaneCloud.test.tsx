// The editor pane of the hosted page against the stand-in service: a file this device has kept
// text of is shown without asking the service, one it has not is read from the cloud copy, and a
// page going away sends what was typed last even while an earlier save is under way.
import { afterAll, beforeAll, beforeEach, afterEach, expect, it, vi } from 'vitest';
import type { startHostedService } from '../servers/hostedService.mjs';
import { dropSelectionEvents, freshApp, mount, step, unmount, type Store } from './freshApp';
import { startSignedInPage } from './hostedSession';

vi.mock('../../web/shell/platform', () => ({ isWeb: true, isDesktopShell: false, isMobileShell: false, coarsePointer: false }));
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
let service: Service;
let token: string;
let store: Store;

beforeAll(async () => {
  ({ service, token } = await startSignedInPage());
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
  service.setAnswerHook(undefined);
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
  await vi.waitFor(() => expect(shown()).toBe('cloud copy of src/model.ts\n'));
  expect(cloudReads('docs/README.md')).toBe(0);
  expect(cloudReads('src/model.ts')).toBe(1);
  // The cloud text counts as an edit: its save is sent before the service goes.
  const { flushEditorSave } = await import('../../web/editor/useFileEditor');
  const { cloudSavesSettled } = await import('../../web/account/cloudFiles');
  await step(() => flushEditorSave());
  await cloudSavesSettled();
});

it('sends the newest text at once, outliving the page, when the page goes away during a save', async () => {
  const { flushEditorSave } = await import('../../web/editor/useFileEditor');
  const { cloudSavesSettled } = await import('../../web/account/cloudFiles');
  const sent: { content: string; keepalive: boolean }[] = [];
  const realFetch = window.fetch.bind(window);
  vi.spyOn(window, 'fetch').mockImplementation((input, init) => {
    if (init?.method === 'PUT') sent.push({ content: JSON.parse(String(init.body)).content, keepalive: init.keepalive === true });
    return realFetch(input, init);
  });
  const release: (() => void)[] = [];
  service.setAnswerHook((request) =>
    request.method === 'PUT' ? new Promise((resolve) => release.push(() => resolve(undefined))) : undefined,
  );
  const typeAtEnd = (text: string) =>
    step(() => {
      const view = store.currentEditor.value!;
      view.dispatch({ changes: { from: view.state.doc.length, insert: text }, userEvent: 'input.type' });
    });
  const until = (condition: () => boolean, what: string) => vi.waitFor(() => expect(condition(), what).toBe(true));

  await typeAtEnd('// first');
  await step(() => flushEditorSave());
  await until(() => release.length === 1, 'the first save to reach the service');
  await typeAtEnd('// second');
  await step(() => window.dispatchEvent(new Event('pagehide')));
  // Sent beside the first, which is still unanswered.
  await until(() => release.length === 2, 'the newest save to reach the service');
  expect(sent.map((s) => [s.content.endsWith('// first// second'), s.keepalive])).toEqual([
    [false, false],
    [true, true],
  ]);
  for (const answer of release) answer();
  await cloudSavesSettled();
  expect(service.account(token).files.get('src/predict.ts')?.content.endsWith('// first// second')).toBe(true);
  await step(() => window.dispatchEvent(new Event('pageshow')));
});
