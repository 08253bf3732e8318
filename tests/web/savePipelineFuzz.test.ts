// @vitest-environment node
// Random saves, renames and closes of files opened from disk, with the stand-in's answers and the
// disk's writes held and released in random order, some of them failing. At rest every place
// holds the newest text, no older text ever replaced a newer one, and no closed or renamed path
// was written again.
import { afterAll, afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import type { FileRecord } from '../../web/shell/files';
import { seededRandom } from '../seededRandom';
import { startHostedService } from '../servers/hostedService.mjs';
import { loadShellSession } from './shellSession';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));

interface Held {
  release: () => void;
}

const held: Held[] = [];
const onDisk = new Map<string, string>();
/** Per target, the writes in the order they started and landed, as [path, version]. */
const started = { disk: [] as [string, number][], cloud: [] as [string, number][] };
const landed = { disk: [] as [string, number][], cloud: [] as [string, number][] };
let random: () => number = Math.random;

const versionOf = (text: string) => Number(text.split(':')[1]);

vi.mock('../../web/shell/files', async (original) => ({
  ...(await original<object>()),
  saveFile: (record: FileRecord, text: string) => {
    started.disk.push([record.path, versionOf(text)]);
    return new Promise<FileRecord>((resolve, reject) => {
      const fails = random() < 0.15;
      held.push({
        release: () => {
          if (fails) return reject(new Error('disk full'));
          onDisk.set(record.path, text);
          landed.disk.push([record.path, versionOf(text)]);
          resolve({ ...record, content: text });
        },
      });
    });
  },
}));

type Service = Awaited<ReturnType<typeof startHostedService>>;
let service: Service;
let token: string;

beforeAll(async () => {
  service = await startHostedService();
});
afterAll(() => service.close());
beforeEach(() => {
  held.length = 0;
  onDisk.clear();
  for (const list of [started.disk, started.cloud, landed.disk, landed.cloud]) list.length = 0;
});
afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  service.setAnswerHook(undefined);
});

/** Lets requests under way move on; whether they reach their hold by then is left to chance. */
const settle = () => new Promise((resolve) => setImmediate(resolve));

it.each([1, 2, 3, 4, 5, 6])('keeps every place in order, seed %i', async (seed) => {
  random = seededRandom(seed);
  ({ token } = await loadShellSession(service));
  const store = await import('../../web/shell/store');
  const pipeline = await import('../../web/account/savePipeline');
  const cloud = await import('../../web/account/cloudFiles');
  const { readBufferCache, readSnapshots } = await import('../../web/vcs/localStore');

  // Cloud saves count as started when the page sends them, not when they arrive.
  const realFetch = globalThis.fetch;
  vi.stubGlobal('fetch', (input: string, init?: RequestInit) => {
    if (init?.method === 'PUT') {
      const { path, content } = JSON.parse(String(init.body));
      started.cloud.push([path, versionOf(content)]);
    }
    return realFetch(input, init);
  });
  /** The outcome of each path's last cloud save that was answered. */
  const cloudAnswered = new Map<string, boolean>();
  service.setAnswerHook((request) => {
    if (request.method !== 'PUT') return undefined;
    const { path, content } = JSON.parse(request.body);
    const fails = random() < 0.15;
    return new Promise((resolve) =>
      held.push({
        release: () => {
          cloudAnswered.set(path, !fails);
          if (fails) return resolve({ status: 500, body: { error: 'busy' } });
          landed.cloud.push([path, versionOf(content)]);
          resolve(undefined);
        },
      }),
    );
  });

  let version = 0;
  let paths: string[] = [];
  const gone = new Map<string, number>();
  for (let i = 0; i < 4; i++) {
    const path = `/w/f${i}.ts`;
    store.openFileRecord({ name: `f${i}.ts`, path, content: '', handle: path });
    paths.push(path);
  }
  const pick = () => paths[Math.floor(random() * paths.length)];
  const releaseOne = () => held.splice(Math.floor(random() * held.length), 1)[0]?.release();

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
      gone.set(path, started.disk.length * 1000 + started.cloud.length);
      if (roll < 0.95) {
        store.closePath(path);
      } else {
        const renamed = `${path}.r${step}`;
        store.renamePath(path, renamed);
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

  for (const target of ['disk', 'cloud'] as const) {
    for (const path of new Set(landed[target].map(([p]) => p))) {
      const versions = landed[target].filter(([p]) => p === path).map(([, v]) => v);
      expect(versions, `${target} ${path}`).toEqual([...versions].sort((a, b) => a - b));
    }
  }
  for (const [path, mark] of gone) {
    const diskBefore = Math.floor(mark / 1000);
    const cloudBefore = mark % 1000;
    expect(started.disk.slice(diskBefore).some(([p]) => p === path), `disk write of ${path}`).toBe(false);
    expect(started.cloud.slice(cloudBefore).some(([p]) => p === path), `cloud save of ${path}`).toBe(false);
  }
  const account = service.account(token);
  for (const path of paths) {
    const text = store.getBuffer(path);
    expect(readBufferCache(path)).toBe(text);
    const snapshots = readSnapshots(path).map((s) => s.content);
    expect(snapshots.every((s) => s === '' || versionOf(s) > 0)).toBe(true);
    if (text === '' || text === null) continue;
    const lastDiskWrite = started.disk.filter(([p]) => p === path).at(-1);
    // A failed last write leaves the disk behind until the next save, as a failed disk write does.
    if (lastDiskWrite && landed.disk.some(([p, v]) => p === path && v === lastDiskWrite[1])) {
      expect(onDisk.get(path), `disk ${path}`).toBe(text);
    }
    if (cloudAnswered.get(path) === true) expect(account.files.get(path)?.content, `cloud ${path}`).toBe(text);
  }
});
