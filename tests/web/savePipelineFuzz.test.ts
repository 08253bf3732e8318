// @vitest-environment node
// Random saves, renames and closes of files opened from disk, with the stand-in's answers and the
// disk's writes held and released in random order, some of them failing. At rest every place
// holds the newest text, no older text ever replaced a newer one (on disk across renames too), no
// closed file was written again, and no closed or renamed path was saved to the cloud again.
import { afterAll, afterEach, beforeAll, expect, it, vi } from 'vitest';
import { seededRandom } from '../seededRandom';
import { startHostedService } from '../servers/hostedService.mjs';
import { heldCloudAnswer, landedInOrder, releaseOne, resetSaves, saves, versionOf } from './heldSaves';
import { loadShellSession } from './shellSession';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));
// The instance the test reads, kept by the mock through the module resets.
const held = await vi.hoisted(() => import('./heldSaves'));
vi.mock('../../web/shell/files', async (original) => ({ ...(await original<object>()), saveFile: held.heldDiskWrite }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
let service: Service;
let token: string;

beforeAll(async () => {
  service = await startHostedService();
});
afterAll(() => service.close());
afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  service.setAnswerHook(undefined);
});

/** Lets requests under way move on; whether they reach their hold by then is left to chance. */
const settle = () => new Promise((resolve) => setImmediate(resolve));

it.each([1, 2, 3, 4, 5, 6])('keeps every place in order, seed %i', async (seed) => {
  resetSaves(seededRandom(seed));
  const random = saves.random;
  ({ token } = await loadShellSession(service));
  const store = await import('../../web/shell/store');
  const pipeline = await import('../../web/account/savePipeline');
  const cloud = await import('../../web/account/cloudFiles');
  const { readBufferCache, readSnapshots } = await import('../../web/vcs/localStore');
  const { renameOpenFile } = await import('../../web/shell/renameFile');
  const fileOf = (path: string) => String(store.getFileRecord(path)?.handle);

  // Cloud saves count as started when the page sends them, not when they arrive.
  const realFetch = globalThis.fetch;
  vi.stubGlobal('fetch', (input: string, init?: RequestInit) => {
    if (init?.method === 'PUT') {
      const { path, content } = JSON.parse(String(init.body));
      saves.started.cloud.push([path, versionOf(content)]);
    }
    return realFetch(input, init);
  });
  service.setAnswerHook(heldCloudAnswer);

  let version = 0;
  let paths: string[] = [];
  /** Paths closed or renamed, the file of a closed one, and the writes started by then. */
  const gone: { path: string; closedFile: string | null; disk: number; cloud: number }[] = [];
  for (let i = 0; i < 4; i++) {
    const path = `/w/f${i}.ts`;
    store.openFileRecord({ name: `f${i}.ts`, path, content: '', handle: path });
    paths.push(path);
  }
  const pick = () => paths[Math.floor(random() * paths.length)];

  for (let step = 0; step < 80; step++) {
    const roll = random();
    if (roll < 0.5 && paths.length > 0) {
      version += 1;
      pipeline.persistFile(pick(), `text:${version}`);
    } else if (roll < 0.9) {
      releaseOne();
    } else if (paths.length > 1) {
      const path = pick();
      paths = paths.filter((p) => p !== path);
      const closes = roll < 0.95;
      gone.push({ path, closedFile: closes ? fileOf(path) : null, disk: saves.started.disk.length, cloud: saves.started.cloud.length });
      if (closes) {
        store.closePath(path);
      } else {
        const renamed = `${path}.r${step}`;
        renameOpenFile(path, renamed);
        paths.push(renamed);
      }
    }
    await settle();
  }
  let atRest = false;
  void Promise.all([cloud.cloudSavesSettled(), pipeline.diskWritesSettled()]).then(() => (atRest = true));
  while (!atRest) {
    releaseOne();
    await settle();
  }

  for (const [where, versions] of landedInOrder()) expect(versions, where).toEqual([...versions].sort((a, b) => a - b));
  for (const { path, closedFile, disk, cloud } of gone) {
    // A renamed file is written on under its new name.
    if (closedFile !== null) expect(saves.started.disk.slice(disk).some(([f]) => f === closedFile), `disk write of ${path}`).toBe(false);
    expect(saves.started.cloud.slice(cloud).some(([p]) => p === path), `cloud save of ${path}`).toBe(false);
  }
  const account = service.account(token);
  for (const path of paths) {
    const text = store.getBuffer(path);
    expect(readBufferCache(path)).toBe(text);
    const snapshots = readSnapshots(path).map((s) => s.content);
    expect(snapshots.every((s) => s === '' || versionOf(s) > 0)).toBe(true);
    if (text === '' || text === null) continue;
    const file = fileOf(path);
    const lastDiskWrite = saves.started.disk.filter(([f]) => f === file).at(-1);
    // A failed last write leaves the disk behind until the next save, as a failed disk write does.
    if (lastDiskWrite && saves.landed.disk.some(([f, v]) => f === file && v === lastDiskWrite[1])) {
      expect(saves.onDisk.get(file), `disk ${path}`).toBe(text);
    }
    if (saves.cloudAnswered.get(path) === true) expect(account.files.get(path)?.content, `cloud ${path}`).toBe(text);
  }
});
