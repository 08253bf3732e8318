// @vitest-environment node
// The save pipeline of a desktop shell against the stand-in service, with a disk back-end whose
// writes answer when the test says so.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileRecord } from '../../web/shell/files';
import { startHostedService } from '../servers/hostedService.mjs';
import { SHELL_USER as USER, loadShellSession } from './shellSession';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
type Request = Service['requests'][number];

/**
 * What reached the disk in the order it started: writes by the file's handle (a rename keeps it),
 * and removals as the text "removed". Each answers when the test calls its `answer`.
 */
const disk: { file: string; text: string; answer: (ok?: boolean) => void }[] = [];

/** The writes that landed, as [file, text] in the order they landed: a Save As's at once. */
const landed: [string, string][] = [];

/** Reads of folder entries, each answered when the test calls it. */
const reads: (() => void)[] = [];

/** The handles the opened folder's listing keeps, by path; an entry without one reads as file E. */
const listed = new Map<string, unknown>();

/** The target a Save As picks, unless a test picks another; its write through the picker answers at once. */
const SAVED_AS: FileRecord = { name: 's.ts', path: '/w/s.ts', content: '', handle: 'file S' };
let pickedAs = SAVED_AS;

vi.mock('../../web/shell/files', async (original) => ({
  ...(await original<object>()),
  saveFile: (record: FileRecord, text: string) =>
    new Promise<FileRecord>((resolve, reject) =>
      disk.push({
        file: String(record.handle),
        text,
        answer: (ok = true) => {
          if (!ok) return reject(new Error('disk full'));
          landed.push([String(record.handle), text]);
          resolve({ ...record, content: text });
        },
      }),
    ),
  saveFileAs: async (_name: string, text: string) => {
    disk.push({ file: String(pickedAs.handle), text, answer: () => {} });
    landed.push([String(pickedAs.handle), text]);
    return { ...pickedAs, content: text };
  },
  openFolderEntry: (path: string) =>
    new Promise<FileRecord>((resolve) => {
      const handle = listed.get(path) ?? 'file E';
      reads.push(() => resolve({ name: path.slice(path.lastIndexOf('/') + 1), path, content: `${handle} on disk`, handle }));
    }),
  listedHandle: (path: string) => listed.get(path),
  // No other program touches this disk: a file holds what landed there last, else what it was read with.
  readOnDisk: async (record: FileRecord) => landed.filter(([file]) => file === String(record.handle)).at(-1)?.[1] ?? record.content,
  deleteEntry: (record: FileRecord) =>
    new Promise<boolean>((resolve) => disk.push({ file: String(record.handle), text: 'removed', answer: () => resolve(true) })),
}));
vi.mock('../../web/shell/askConfirm', () => ({ askConfirm: async () => true }));


let service: Service;
let token: string;
let pipeline: typeof import('../../web/account/savePipeline');
let store: typeof import('../../web/shell/store');
let cloud: typeof import('../../web/account/cloudFiles');
let github: typeof import('../../web/account/github');
let account: typeof import('../../web/account/service');

type Answer = { status: number; body: unknown };

/** Holds the answers of the matching requests until `release` is called for them, with the usual answer unless given another. */
function holdRequests(matches: (request: Request) => boolean) {
  const held: { request: Request; release: (answer?: Answer) => void }[] = [];
  service.setAnswerHook((request) =>
    matches(request) ? new Promise<Answer | undefined>((resolve) => held.push({ request, release: resolve })) : undefined,
  );
  return held;
}

/** Waits until `count` writes have reached the disk: each reads its file first. */
const written = (count: number) => vi.waitFor(() => expect(disk).toHaveLength(count));
const puts = () => service.requests.filter((r) => r.method === 'PUT' && r.path === '/api/files');
const putTexts = () => puts().map((r) => JSON.parse(r.body).content);
const turn = () => new Promise((resolve) => setImmediate(resolve));

/**
 * Answers the disk's writes and then the held cloud saves, oldest first, one a turn, until every
 * save queued so far is at rest. The cloud save of the text `refused` is refused.
 */
async function releaseAll(held: { request: Request; release: (answer?: Answer) => void }[], refused?: string) {
  let atRest = false;
  void Promise.all([cloud.cloudSavesSettled(), pipeline.diskWritesSettled()]).then(() => (atRest = true));
  for (let answeredDisk = 0, answeredCloud = 0; !atRest; await turn()) {
    if (answeredDisk < disk.length) {
      disk[answeredDisk++].answer();
    } else if (answeredCloud < held.length) {
      const { request, release } = held[answeredCloud++];
      release(JSON.parse(request.body).content === refused ? { status: 503, body: { error: 'busy' } } : undefined);
    }
  }
}

async function load(signedIn = true) {
  ({ token, account } = await loadShellSession(service, signedIn));
  store = await import('../../web/shell/store');
  pipeline = await import('../../web/account/savePipeline');
  cloud = await import('../../web/account/cloudFiles');
  github = await import('../../web/account/github');
}

beforeAll(async () => {
  service = await startHostedService();
});
afterAll(() => service.close());
beforeEach(() => load());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  service.setAnswerHook(undefined);
  service.refuseGitHub(false);
  service.requests.length = 0;
  disk.length = 0;
  landed.length = 0;
  reads.length = 0;
  listed.clear();
  pickedAs = SAVED_AS;
});

describe('cloud saves', () => {
  it.each([
    ['src/App.tsx', 'typescript'],
    ['README.MD', 'text'],
  ])('of %s carry path, content and language %s in that order', async (path, language) => {
    store.setBuffer(path, 'old');
    pipeline.persistFile(path, 'hello');
    await cloud.cloudSavesSettled();
    expect(puts().map((r) => r.body)).toEqual([JSON.stringify({ path, content: 'hello', language })]);
    expect(service.account(token).files.get(path)).toEqual({ content: 'hello', language });
    expect(await cloud.fetchCloudFile(path)).toEqual({ content: 'hello' });
  });

  it('reads null for an unknown path, and a 401 ends the session', async () => {
    expect(await cloud.fetchCloudFile('nowhere.ts')).toBeNull();
    expect(account.currentUser.value).toEqual(USER);
    service.override('GET', '/api/files', { status: 401, body: { error: 'unauthorized' } });
    expect(await cloud.fetchCloudFile('nowhere.ts')).toBeNull();
    expect(account.currentUser.value).toBeNull();
    service.clearOverrides();
  });

  it('are not sent from a shell without a token, while the local steps and the disk write happen', async () => {
    await load(false);
    store.openFileRecord({ name: 'a.ts', path: '/w/a.ts', content: 'one', handle: '/w/a.ts' });
    pipeline.persistFile('/w/a.ts', 'two');
    await cloud.cloudSavesSettled();
    expect(service.requests).toEqual([]);
    expect(store.getBuffer('/w/a.ts')).toBe('two');
    expect(localStorage.getItem('tovren.buf:/w/a.ts')).toBe('two');
    expect(disk.map((w) => w.text)).toEqual(['two']);
  });

  it('of one path wait for the one under way, and only the newest waiting text is sent', async () => {
    const held = holdRequests((r) => r.method === 'PUT');
    store.setBuffer('a.ts', '');
    for (const text of ['1', '2', '3']) pipeline.persistFile('a.ts', text);
    pipeline.persistFile('b.ts', 'b');
    await vi.waitFor(() => expect(held.length).toBe(2));
    expect(held.map((h) => JSON.parse(h.request.body).content)).toEqual(['1', 'b']);
    held[0].release();
    await vi.waitFor(() => expect(held.length).toBe(3));
    held[2].release();
    held[1].release();
    await cloud.cloudSavesSettled();
    expect(putTexts()).toEqual(['1', 'b', '3']);
    expect(service.account(token).files.get('a.ts')?.content).toBe('3');
  });

  it.each([
    ['closed', () => store.closePath('a.ts')],
    ['renamed', () => store.renamePath('a.ts', 'c.ts')],
  ])('waiting for a path that was %s since are dropped', async (_label, change) => {
    const held = holdRequests((r) => r.method === 'PUT');
    store.setBuffer('a.ts', '');
    pipeline.persistFile('a.ts', '1');
    pipeline.persistFile('a.ts', '2');
    await vi.waitFor(() => expect(held.length).toBe(1));
    change();
    held[0].release();
    await cloud.cloudSavesSettled();
    expect(putTexts()).toEqual(['1']);
  });
});

describe('the outcome of the newest cloud save', () => {
  const serviceFetch = globalThis.fetch;
  const saveOnce = async (path = 'a.ts') => {
    pipeline.persistFile(path, 'text');
    await cloud.cloudSavesSettled();
    return cloud.cloudSaveFailed.value;
  };

  it.each([
    ['a refusal', () => service.override('PUT', '/api/files', { status: 503 })],
    ['a 401', () => service.override('PUT', '/api/files', { status: 401 })],
    ['no answer', () => vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Failed to fetch')))],
    ['a shell without a token', () => load(false)],
  ])('is a failure after %s, and taken again after an answered save', async (_label, fail) => {
    expect(await saveOnce()).toBe(false);
    await fail();
    expect(await saveOnce()).toBe(true);
    service.clearOverrides();
    vi.stubGlobal('fetch', serviceFetch);
    if (account.readNativeToken() === null) account.storeNativeToken(token);
    expect(await saveOnce()).toBe(false);
  });

  it('is kept per path: a later good save of another file leaves a failed one failed', async () => {
    service.override('PUT', '/api/files', { status: 503 });
    expect(await saveOnce('a.ts')).toBe(true);
    service.clearOverrides();
    expect(await saveOnce('b.ts')).toBe(true);
    expect(await saveOnce('a.ts')).toBe(false);
  });

  it.each<[string, () => void, boolean]>([
    ['closed', () => store.closePath('a.ts'), false],
    ['renamed', () => store.renamePath('a.ts', 'c.ts'), true],
  ])('of a path that is %s goes with it', async (_label, change, stillFailed) => {
    service.override('PUT', '/api/files', { status: 503 });
    expect(await saveOnce('a.ts')).toBe(true);
    service.clearOverrides();
    change();
    expect(cloud.cloudSaveFailed.value).toBe(stillFailed);
    expect(await saveOnce('c.ts')).toBe(false);
  });

  it('an answer for a path closed meanwhile and a save dropped before it was sent leave the outcome as it was', async () => {
    const held = holdRequests((r) => r.method === 'PUT');
    store.setBuffer('b.ts', '');
    pipeline.persistFile('b.ts', '1');
    pipeline.persistFile('b.ts', '2');
    await vi.waitFor(() => expect(held.length).toBe(1));
    store.closePath('b.ts');
    held[0].release({ status: 503, body: { error: 'busy' } });
    await cloud.cloudSavesSettled();
    expect([putTexts(), cloud.cloudSaveFailed.value]).toEqual([['1'], false]);
  });
});

describe('disk writes', () => {
  const record: FileRecord = { name: 'a.ts', path: '/w/a.ts', content: 'zero', handle: '/w/a.ts' };

  it('are not held back by a slow service and keep their order per path', async () => {
    holdRequests((r) => r.method === 'PUT');
    store.openFileRecord(record);
    for (const text of ['1', '2', '3']) pipeline.persistFile(record.path, text);
    await written(1);
    expect(disk.map((w) => w.text)).toEqual(['1']);
    disk[0].answer(false);
    await vi.waitFor(() => expect(disk.map((w) => w.text)).toEqual(['1', '3']));
    disk[1].answer();
    await vi.waitFor(() => expect(store.getFileRecord(record.path)?.content).toBe('3'));
  });

  it('store their answer only while the path still holds the record written through', async () => {
    store.openFileRecord(record);
    pipeline.persistFile(record.path, '1');
    await written(1);
    const newer = { ...record, content: 'saved elsewhere' };
    store.storeFileRecord(newer);
    disk[0].answer();
    await Promise.resolve();
    await new Promise((resolve) => setImmediate(resolve));
    expect(store.getFileRecord(record.path)).toBe(newer);
  });

  it('that failed count as not on disk until one lands, made again when asked, or until the file is closed', async () => {
    store.openFileRecord(record);
    pipeline.persistFile(record.path, '1');
    await written(1);
    expect(pipeline.diskWritesOutstanding()).toBe(true);
    disk[0].answer(false);
    await pipeline.diskWritesSettled();
    await turn();
    expect(pipeline.diskWritesOutstanding()).toBe(true);
    pipeline.retryFailedDiskWrites();
    await written(2);
    disk[1].answer();
    await pipeline.diskWritesSettled();
    await turn();
    expect([pipeline.diskWritesOutstanding(), landed]).toEqual([false, [['/w/a.ts', '1']]]);
    pipeline.persistFile(record.path, '2');
    await written(3);
    disk[2].answer(false);
    await pipeline.diskWritesSettled();
    await turn();
    expect(pipeline.diskWritesOutstanding()).toBe(true);
    store.closePath(record.path);
    expect(pipeline.diskWritesOutstanding()).toBe(false);
  });

  it('waiting for a renamed path are dropped, so the old name is not written again', async () => {
    store.openFileRecord(record);
    pipeline.persistFile(record.path, '1');
    pipeline.persistFile(record.path, '2');
    await written(1);
    store.renamePath(record.path, '/w/b.ts');
    disk[0].answer();
    await new Promise((resolve) => setImmediate(resolve));
    expect(disk.map((w) => w.text)).toEqual(['1']);
  });
});

describe('a rename from the explorer', () => {
  const record: FileRecord = { name: 'a.ts', path: '/w/a.ts', content: 'zero', handle: '/w/a.ts' };
  const renamed = '/w/b.ts';

  // The first save's disk write and cloud save are under way when the file is renamed; what
  // else waits for its turn then differs.
  it.each([
    { waiting: 'nothing', before: async () => {}, writes: [['/w/a.ts', '1']], saved: null },
    {
      waiting: 'a disk write and a cloud save',
      before: async () => pipeline.persistFile(record.path, '2'),
      writes: [['/w/a.ts', '1'], ['/w/a.ts', '2']],
      saved: '2',
    },
    {
      waiting: 'a cloud save',
      before: async () => {
        disk[0].answer();
        await vi.waitFor(() => expect(store.getFileRecord(record.path)?.content).toBe('1'));
        pipeline.persistFile(record.path, '2');
        await written(2);
      },
      // Saved again under the new name, the text is on disk already.
      writes: [['/w/a.ts', '1'], ['/w/a.ts', '2']],
      saved: '2',
    },
    {
      waiting: 'a disk write',
      before: async (held: { release: () => void }[]) => {
        held[0].release();
        await cloud.cloudSavesSettled();
        pipeline.persistFile(record.path, '2');
      },
      writes: [['/w/a.ts', '1'], ['/w/a.ts', '2']],
      saved: '2',
    },
  ])('with $waiting waiting, saves under the new name just what waited, after the writes under way', async ({ before, writes, saved }) => {
    const { renameOpenFile } = await import('../../web/shell/renameFile');
    const { readBufferCache, readSnapshots } = await import('../../web/vcs/localStore');
    const held = holdRequests((r) => r.method === 'PUT');
    store.openFileRecord(record);
    pipeline.persistFile(record.path, '1');
    await vi.waitFor(() => expect(held.length).toBe(1));
    await written(1);
    await before(held);
    const started = disk.length;

    renameOpenFile(record.path, renamed);
    // Shown under the new name, the file's own text is the one this device holds for it.
    expect(readBufferCache(renamed)).toBe(saved ?? '1');
    expect(readSnapshots(renamed).map((s) => s.content)).toEqual(saved ? [saved] : []);
    await turn();
    expect(disk.length, 'a write overtaking the one under way').toBe(started);

    await releaseAll(held);
    expect(disk.map((w) => [w.file, w.text])).toEqual(writes);
    expect(service.account(token).files.get(renamed)?.content).toBe(saved ?? undefined);
  });
});

describe('a save waiting for a name that its file gives up', () => {
  const open = (path: string, file: string, content = '') => store.openFileRecord({ name: path.slice(3), path, content, handle: file });

  // In each row a file's first save is under way and its second waits when the file gives up its
  // name; another file may take the name then. The first cloud save is refused, and answers late.
  it.each<{ what: string; act: () => Promise<void>; disk: [string, string][]; cloud: [string, string][] }>([
    {
      what: 'a rename, the old name then taken by another file',
      act: async () => {
        const { renameOpenFile } = await import('../../web/shell/renameFile');
        open('/w/a.ts', 'file X');
        open('/w/y.ts', 'file Y', 'y0');
        pipeline.persistFile('/w/a.ts', 'x1');
        pipeline.persistFile('/w/a.ts', 'x2');
        renameOpenFile('/w/a.ts', '/w/t.ts');
        renameOpenFile('/w/y.ts', '/w/a.ts');
      },
      disk: [['file X', 'x1'], ['file X', 'x2']],
      cloud: [['/w/a.ts', 'x1'], ['/w/t.ts', 'x2']],
    },
    {
      what: 'a rename onto the name, by a file with a write of its own under way',
      act: async () => {
        const { renameOpenFile } = await import('../../web/shell/renameFile');
        open('/w/a.ts', 'file X');
        open('/w/y.ts', 'file Y');
        pipeline.persistFile('/w/a.ts', 'x1');
        pipeline.persistFile('/w/y.ts', 'y1');
        pipeline.persistFile('/w/a.ts', 'x2');
        renameOpenFile('/w/a.ts', '/w/t.ts');
        renameOpenFile('/w/y.ts', '/w/a.ts');
      },
      disk: [['file X', 'x1'], ['file Y', 'y1'], ['file X', 'x2']],
      cloud: [['/w/a.ts', 'x1'], ['/w/y.ts', 'y1'], ['/w/t.ts', 'x2']],
    },
    {
      what: 'a delete from the explorer, the name then taken by another file',
      act: async () => {
        const { renameOpenFile } = await import('../../web/shell/renameFile');
        const { confirmDeletePath } = await import('../../web/shell/explorer/deleteQuestions');
        open('/w/a.ts', 'file X');
        open('/w/y.ts', 'file Y', 'y0');
        pipeline.persistFile('/w/a.ts', 'x1');
        pipeline.persistFile('/w/a.ts', 'x2');
        await written(1);
        const deleting = confirmDeletePath('/w/a.ts');
        await vi.waitFor(() => expect(disk.map((w) => w.text)).toContain('removed'));
        // The write under way answers before the removal does.
        disk[0].answer();
        await turn();
        disk.find((w) => w.text === 'removed')!.answer();
        await deleting;
        renameOpenFile('/w/y.ts', '/w/a.ts');
      },
      disk: [['file X', 'x1'], ['file X', 'removed']],
      cloud: [['/w/a.ts', 'x1']],
    },
    {
      what: 'another file opened under the name, as two README.md of different folders on the web',
      act: async () => {
        open('/w/a.ts', 'file X');
        pipeline.persistFile('/w/a.ts', 'x1');
        pipeline.persistFile('/w/a.ts', 'x2');
        open('/w/a.ts', 'file Y', 'y0');
        pipeline.persistFile('/w/a.ts', 'y1');
      },
      disk: [['file X', 'x1'], ['file Y', 'y1'], ['file X', 'x2']],
      cloud: [['/w/a.ts', 'x1'], ['/w/a.ts', 'y1']],
    },
    {
      what: 'a Save As of an untitled file onto a name another file has just given up',
      act: async () => {
        const { renameOpenFile } = await import('../../web/shell/renameFile');
        const { saveActiveFile } = await import('../../web/editor/activeFileSave');
        open(SAVED_AS.path, 'file X');
        pipeline.persistFile(SAVED_AS.path, 'x1');
        pipeline.persistFile(SAVED_AS.path, 'x2');
        await written(1);
        renameOpenFile(SAVED_AS.path, '/w/t.ts');
        const untitled = store.newUntitledFile().path;
        pipeline.persistFile(untitled, 'u1');
        pipeline.persistFile(untitled, 'u2');
        await saveActiveFile(true);
        expect(store.activePath.value).toBe(SAVED_AS.path);
      },
      // The untitled file's save under its new name finds its text on disk already.
      disk: [['file X', 'x1'], ['file S', 'u2'], ['file X', 'x2']],
      cloud: [['/w/s.ts', 'x1'], ['/w/t.ts', 'x2'], ['untitled:1', 'u1'], ['/w/s.ts', 'u2']],
    },
  ])('$what: each file gets only its own text, on disk and in the cloud', async ({ act, disk: writes, cloud: saves }) => {
    const held = holdRequests((r) => r.method === 'PUT');
    await act();
    await releaseAll(held, 'x1');
    expect(disk.map((w) => [w.file, w.text])).toEqual(writes);
    expect(puts().map((r) => [JSON.parse(r.body).path, JSON.parse(r.body).content])).toEqual(saves);
    // The refused save answered after its file had left the name: no file's mark is set by it.
    expect(cloud.cloudSaveFailed.value).toBe(false);
  });
});

describe('a Save As onto a name another open file holds', () => {
  // G holds the name the picker answers: its first write is under way and its second waits, and
  // it is typed in again after the Save As.
  it.each([
    { what: 'a saved file', open: () => store.openFileRecord({ name: 'f.ts', path: '/w/f.ts', content: 'f0', handle: 'file F' }), text: 'f0' },
    {
      what: 'an untitled file',
      open: () => {
        const { path } = store.newUntitledFile();
        store.setBuffer(path, 'u0');
      },
      text: 'u0',
    },
  ])('of $what writes the picked file once, and every save of G still reaches G', async ({ open, text }) => {
    const { saveActiveFile } = await import('../../web/editor/activeFileSave');
    const held = holdRequests((r) => r.method === 'PUT');
    store.openFileRecord({ name: 's.ts', path: SAVED_AS.path, content: 'g0', handle: 'file G' });
    pipeline.persistFile(SAVED_AS.path, 'g1');
    pipeline.persistFile(SAVED_AS.path, 'g2');
    await written(1);
    open();
    const saved = store.activePath.value;
    await saveActiveFile(true);
    disk[0].answer();
    await vi.waitFor(() => expect(disk.length).toBe(3));
    pipeline.persistFile(SAVED_AS.path, 'g3');
    await releaseAll(held);
    expect(disk.map((w) => [w.file, w.text])).toEqual([
      ['file G', 'g1'],
      ['file S', text],
      ['file G', 'g2'],
      ['file G', 'g3'],
    ]);
    expect([store.getFileRecord(SAVED_AS.path)?.handle, store.activePath.value, store.getBuffer(SAVED_AS.path)]).toEqual(['file G', saved, 'g3']);
    expect(service.account(token).files.get(SAVED_AS.path)?.content).toBe('g3');
  });
});

describe("a Save As onto the file's own name", () => {
  /** A browser's handle of `file`: a new object for every pick, which only `isSameEntry` tells apart. */
  const handle = (file: string) => ({ file, isSameEntry: async (other: { file?: string }) => other.file === file, toString: () => file });

  // G holds README.md with its first write under way and its second waiting when a Save As of a
  // newer text picks README.md; in some rows G is typed in afterwards. On every file the newest
  // text made for it lands last.
  it.each([
    { what: 'G itself through another handle', held: handle('file G'), picked: handle('file G'), typed: true, last: { 'file G': 'g4' }, record: 'held' },
    {
      what: 'a file of that name in another folder',
      held: handle('file G'),
      picked: handle('file Z'),
      typed: true,
      last: { 'file G': 'g2', 'file Z': 'g4' },
      record: 'picked',
    },
    { what: 'G by its path, as a shell picks it', held: 'file G', picked: 'file G', typed: false, last: { 'file G': 'g3' }, record: 'held' },
  ])('picking $what lands the newest text last on each file', async ({ held, picked, typed, last, record }) => {
    const { saveActiveFile } = await import('../../web/editor/activeFileSave');
    const cloudSaves = holdRequests((r) => r.method === 'PUT');
    const path = 'README.md';
    pickedAs = { name: path, path, content: '', handle: picked };
    store.openFileRecord({ name: path, path, content: 'g0', handle: held });
    pipeline.persistFile(path, 'g1');
    pipeline.persistFile(path, 'g2');
    // Typed since, and not saved yet: the Save As writes a newer text than the one waiting.
    store.setBuffer(path, 'g3');
    await saveActiveFile(true);
    if (typed) pipeline.persistFile(path, 'g4');
    await releaseAll(cloudSaves);
    const lastOn = (file: string) => landed.filter(([f]) => f === file).at(-1)?.[1];
    expect(Object.fromEntries(Object.keys(last).map((file) => [file, lastOn(file)]))).toEqual(last);
    expect(store.getFileRecord(path)?.handle).toBe(record === 'held' ? held : picked);
  });
});

describe('an entry of a second folder of one name', () => {
  const path = 'proj/README.md';
  const listing = { name: 'proj', entries: [{ name: 'README.md', path }] };

  // The first folder's README.md is open with its first write under way and its second waiting
  // when a second folder named proj is opened, whose README.md has a handle of its own.
  async function openSecondFolder(): Promise<void> {
    listed.set(path, 'file P1');
    store.setOpenedFolder(listing);
    const opening = store.openEntry(path);
    await vi.waitFor(() => expect(reads.length).toBe(1));
    reads[0]();
    await opening;
    pipeline.persistFile(path, 'p1');
    pipeline.persistFile(path, 'p2');
    listed.set(path, 'file P2');
    store.setOpenedFolder({ ...listing, entries: [...listing.entries] });
  }
  /** The removal of a deleted entry has reached the disk; it answers in its turn. */
  const removal = () => vi.waitFor(() => expect(disk.map((w) => w.text)).toContain('removed'));
  /** Starts `act`, answers the entry's read, and waits for the act. */
  const withRead = async (act: () => Promise<unknown>) => {
    const acting = act();
    await vi.waitFor(() => expect(reads.length).toBe(2));
    reads[1]();
    await acting;
  };

  it.each<{ what: string; act: () => Promise<void>; disk: [string, string][]; buffers: Record<string, string>; records: Record<string, string>; entries: string[] }>([
    {
      what: 'opened: it takes the path with its own text',
      act: async () => {
        await withRead(() => store.openEntry(path));
        expect(store.getBuffer(path)).toBe('file P2 on disk');
        pipeline.persistFile(path, 'q1');
      },
      disk: [['file P1', 'p1'], ['file P2', 'q1'], ['file P1', 'p2']],
      buffers: { [path]: 'q1' },
      records: { [path]: 'file P2' },
      entries: [path],
    },
    {
      what: 'renamed: it goes to the new name, and the first folder\'s file stays',
      act: async () => {
        const { renameFolderEntry } = await import('../../web/shell/renameFile');
        await withRead(() => renameFolderEntry(path, 'proj/NOTES.md'));
        pipeline.persistFile('proj/NOTES.md', 'q1');
      },
      disk: [['file P1', 'p1'], ['file P2', 'q1'], ['file P1', 'p2']],
      buffers: { [path]: 'p2', 'proj/NOTES.md': 'q1' },
      records: { [path]: 'file P1', 'proj/NOTES.md': 'file P2' },
      entries: ['proj/NOTES.md'],
    },
    {
      what: 'deleted: it leaves the disk, and the first folder\'s file stays',
      act: async () => {
        const { confirmDeleteEntry } = await import('../../web/shell/explorer/deleteQuestions');
        void confirmDeleteEntry(path);
        await removal();
      },
      disk: [['file P1', 'p1'], ['file P2', 'removed'], ['file P1', 'p2']],
      buffers: { [path]: 'p2' },
      records: { [path]: 'file P1' },
      entries: [],
    },
    {
      what: 'deleted while its opening read is slow: it does not open',
      act: async () => {
        const { confirmDeleteEntry } = await import('../../web/shell/explorer/deleteQuestions');
        const opening = store.openEntry(path);
        await vi.waitFor(() => expect(reads.length).toBe(2));
        void confirmDeleteEntry(path);
        await removal();
        reads[1]();
        await opening;
      },
      disk: [['file P1', 'p1'], ['file P2', 'removed'], ['file P1', 'p2']],
      buffers: { [path]: 'p2' },
      records: { [path]: 'file P1' },
      entries: [],
    },
  ])('$what', async ({ act, disk: writes, buffers, records, entries }) => {
    const cloudSaves = holdRequests((r) => r.method === 'PUT');
    await openSecondFolder();
    await act();
    await releaseAll(cloudSaves);
    expect(disk.map((w) => [w.file, w.text])).toEqual(writes);
    expect(Object.fromEntries(store.buffers.value)).toEqual(buffers);
    expect(Object.fromEntries([...store.fileRecords.value].map(([p, r]) => [p, r.handle]))).toEqual(records);
    expect(store.openedFolder.value?.entries.map((e) => e.path)).toEqual(entries);
  });
});

describe('an entry of the opened folder deleted while it is read', () => {
  it.each([
    { what: 'opened', start: () => store.openEntry('/w/e.ts') },
    { what: 'renamed', start: async () => (await import('../../web/shell/renameFile')).renameFolderEntry('/w/e.ts', '/w/r.ts') },
  ])('is not $what when the read answers late, nor written again', async ({ start }) => {
    const { confirmDeleteEntry } = await import('../../web/shell/explorer/deleteQuestions');
    listed.set('/w/e.ts', 'file E');
    store.setOpenedFolder({ name: 'w', entries: [{ name: 'e.ts', path: '/w/e.ts' }] });
    const started = start();
    await vi.waitFor(() => expect(reads.length).toBe(1));
    const deleting = confirmDeleteEntry('/w/e.ts');
    await vi.waitFor(() => expect(disk.length).toBe(1));
    disk[0].answer();
    await deleting;
    reads[0]();
    await started;
    expect([[...store.buffers.value.keys()], [...store.fileRecords.value.keys()], store.openTabs.value.map((t) => t.path)]).toEqual([[], [], ['src/predict.ts']]);
    expect(disk.map((w) => [w.file, w.text])).toEqual([['file E', 'removed']]);
  });
});

describe('pushes', () => {
  async function connect() {
    const link = service.account(token).github;
    link.connected = true;
    link.repo = { owner: 'octo', name: 'notes', branch: 'main' };
    await github.refreshGitHubStatus();
    expect(github.githubReady()).toBe(true);
  }

  it('start only after the cloud saves before them were answered', async () => {
    await connect();
    const held = holdRequests((r) => r.method === 'PUT');
    store.setBuffer('a.ts', '');
    pipeline.persistFile('a.ts', 'pushed');
    const push = github.pushToGitHub();
    await vi.waitFor(() => expect(held.length).toBe(1));
    expect(service.requests.some((r) => r.path === '/api/github/push')).toBe(false);
    held[0].release();
    expect(await push).toMatchObject({ ok: true });
    expect(service.account(token).github.remote.get('a.ts')?.content).toBe('pushed');
  });

  it('after a pull, the files held here take the pulled text, so the next save does not send the old one', async () => {
    await connect();
    store.setBuffer('a.ts', 'old');
    localStorage.setItem('tovren.buf:b.ts', 'old b');
    service.account(token).github.remote.set('a.ts', { content: 'pulled', language: 'typescript' });
    service.account(token).github.remote.set('b.ts', { content: 'pulled b', language: 'typescript' });
    expect(await github.pullFromGitHub()).toEqual({ ok: true, count: 2 });
    expect(store.getBuffer('a.ts')).toBe('pulled');
    expect(pipeline.contentOf('b.ts')).toBe('pulled b');
    service.requests.length = 0;
    pipeline.persistFile('a.ts', `${pipeline.contentOf('a.ts')}!`);
    await cloud.cloudSavesSettled();
    expect(putTexts()).toEqual(['pulled!']);
  });
});

describe('the automatic push', () => {
  async function loadWithPushSpy(autoSync: boolean) {
    vi.doMock('../../web/account/github', async (original) => ({
      ...(await original<object>()),
      githubReady: () => true,
      pushToGitHub: pushSpy,
    }));
    await load(false);
    store.setAutoSync(autoSync);
    vi.doUnmock('../../web/account/github');
  }
  const pushSpy = vi.fn(() => Promise.resolve({ ok: true }));
  beforeEach(() => pushSpy.mockClear());

  it('after three saves 1 s apart comes once, 4,000 ms after the third', async () => {
    await loadWithPushSpy(true);
    vi.useFakeTimers();
    for (let i = 0; i < 3; i++) {
      pipeline.persistFile('a.ts', String(i));
      vi.advanceTimersByTime(1000);
    }
    vi.advanceTimersByTime(2999);
    expect(pushSpy).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(pushSpy).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(10_000);
    expect(pushSpy).toHaveBeenCalledTimes(1);
  });

  it('is not armed with auto-sync off', async () => {
    await loadWithPushSpy(false);
    vi.useFakeTimers();
    pipeline.persistFile('a.ts', 'x');
    vi.advanceTimersByTime(10_000);
    expect(pushSpy).not.toHaveBeenCalled();
  });
});
