// @vitest-environment node
// Random saves, renames (onto fresh names and onto names just given up), closes of files opened
// from disk, other files opened under their names (picked with a handle or without, or entries of a
// second folder of one name), the same files coming in again under other names (picked, or as
// entries), and Save As to a new name with that name opened afterwards, with the stand-in's answers
// and the disk's writes held and released in random order, some of them failing. Every file opens
// with the text it has on disk. At rest every place holds the newest text, no older text ever
// replaced a newer one (on disk across renames too), no closed file was written again, a file whose
// name another file took got its own newest text (kept as a version of the name where it has no
// handle to its disk), the listing followed each entry's own file, no file's text was written to
// another file, none was saved to the cloud under a name its file did not hold, and no write asked
// whether to go over the disk.
import { afterAll, afterEach, beforeAll, expect, it, vi } from 'vitest';
import { seededRandom } from '../seededRandom';
import { startHostedService } from '../servers/hostedService.mjs';
import {
  heldCloudAnswer,
  isTextOf,
  landedInOrder,
  newestTextOf,
  releaseOne,
  resetSaves,
  handleOf,
  pickOf,
  saves,
  trackListing,
  trackNames,
  unheldFile,
  versionOf,
  watchCloudSends,
} from './heldSaves';
import { loadShellSession } from './shellSession';

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false }));
// The instance the test reads, kept by the mock through the module resets.
const held = await vi.hoisted(() => import('./heldSaves'));
vi.mock('../../web/shell/files', async (original) => ({ ...(await original<object>()), ...held.heldFiles }));
// No other program writes to this disk: a question would be about the page's own writes.
const asked: string[] = [];
vi.mock('../../web/shell/askConfirm', () => ({ askConfirm: async (question: string) => (asked.push(question), true) }));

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
  const { pickAndOpenFile } = await import('../../web/shell/pickAndOpen');
  const { saveActiveFile } = await import('../../web/editor/activeFileSave');

  watchCloudSends();
  service.setAnswerHook(heldCloudAnswer);

  let version = 0;
  const names = trackNames(random, store.isPathTaken);
  const listing = trackListing(store);
  /** Closed files and the disk writes started by then. */
  const closed: { file: string; disk: number }[] = [];
  /** Files whose name another file took. */
  const displaced: string[] = [];
  const rename = (path: string, renamed: string) => {
    const file = names.giveUp(path);
    // Taken first: the rename may send the file's save under the new name at once.
    names.take(renamed, file);
    renameOpenFile(path, renamed);
    listing.renamed(path, renamed, file);
    expect(store.getFileRecord(renamed)?.handle, `${path} renamed to ${renamed}`).toBe(handleOf(file));
  };
  /** A file on disk with a text of its own, numbered below the saved ones. */
  const fileOnDisk = (file: string, version: number) => {
    saves.owners.set(version, file);
    saves.onDisk.set(file, `text:${version}`);
  };
  /** The file just opened under `path` shows the text it has on disk. */
  const opened = (path: string, file: string) => {
    names.take(path, file);
    expect(store.getBuffer(path), `${file} opened under ${path}`).toBe(saves.onDisk.get(file));
  };
  for (let i = 0; i < 4; i++) {
    const path = `/w/f${i}.ts`;
    fileOnDisk(path, -1000 - i);
    saves.picks.open = { name: `f${i}.ts`, path, content: '', handle: path };
    await pickAndOpenFile();
    opened(path, path);
  }

  for (let step = 0; step < 120; step++) {
    const roll = random();
    if (roll < 0.35 && names.paths.length > 0) {
      const path = names.pick();
      version += 1;
      saves.owners.set(version, saves.holders.get(path)!);
      names.madeAt.set(path, version);
      pipeline.persistFile(path, `text:${version}`);
    } else if (roll < 0.8) {
      releaseOne();
    } else if (roll < 0.83 && names.paths.length > 1) {
      const path = names.pick();
      closed.push({ file: names.giveUp(path), disk: saves.started.disk.length });
      store.closePath(path);
    } else if (roll < 0.86 && names.paths.length > 0) {
      // The same file comes in again under another path, picked or as an entry: a fresh one, or
      // one another file holds. It is the tab open, and every name keeps its file.
      const path = names.pick();
      const file = saves.holders.get(path)!;
      const other = random() < 0.5 ? `/x/again${step}.ts` : names.pick();
      // A file read without a handle cannot be known again.
      if (other !== path && handleOf(file)) {
        if (random() < 0.5) {
          saves.picks.open = { name: other.slice(3), path: other, content: '', handle: file };
          await pickAndOpenFile();
        } else {
          listing.list(other, file);
          await store.openEntry(other);
        }
        expect(store.activePath.value, `${file} again under ${other}`).toBe(path);
        for (const held of names.paths) expect(store.getFileRecord(held)?.handle, `holder of ${held}`).toBe(handleOf(saves.holders.get(held)));
        expect(store.getBuffer(other) === null || names.paths.includes(other), `no second buffer under ${other}`).toBe(true);
      }
    } else if (roll < 0.9 && names.paths.length > 0) {
      // Another file of the same name opened, as two README.md of different folders on the web:
      // picked with a handle or without, or an entry of a second folder of one name.
      const path = names.pick();
      const door = random();
      const file = door < 0.6 ? `elsewhere ${step}` : unheldFile(step);
      fileOnDisk(file, -1 - step);
      const gone = names.giveUp(path);
      const typed = store.getBuffer(path);
      displaced.push(gone);
      if (door < 0.3 || door >= 0.6) {
        saves.picks.open = pickOf(path, file);
        await pickAndOpenFile();
      } else {
        listing.list(path, file);
        await store.openEntry(path);
      }
      opened(path, file);
      // What a file without a handle had made there since its read is kept as a version.
      if (!handleOf(gone) && typed !== saves.onDisk.get(gone)) {
        expect(readSnapshots(path).map((s) => s.content), `versions of ${path} keep ${gone}`).toContain(typed);
      }
    } else if (roll < 0.92 && names.paths.length > 0) {
      // A Save As to a new name, which is now and then opened afterwards.
      const path = names.pick();
      const target = `${path}.s${step}`;
      const file = `saved ${step}`;
      const picked = { name: target.slice(3), path: target, content: '', handle: file };
      saves.picks.saveAs = picked;
      store.openPath(path);
      await saveActiveFile(true);
      if (random() < 0.7) {
        saves.picks.open = picked;
        await pickAndOpenFile();
        opened(target, file);
      }
    } else if (roll < 0.95 && names.paths.length > 1) {
      // Two files swap their names, each taking the name the other has just given up, where no
      // entry of the opened folder is listed under them.
      const [a, b] = [...names.paths].sort(() => random() - 0.5);
      if (listing.lists(a) || listing.lists(b)) continue;
      rename(a, `${a}.r${step}`);
      rename(b, a);
      rename(`${a}.r${step}`, b);
    } else if (names.paths.length > 0) {
      const path = names.pick();
      rename(path, names.newName(path, step));
    }
    listing.expectShown(`at step ${step}`);
    await settle();
  }
  let atRest = false;
  void Promise.all([cloud.cloudSavesSettled(), pipeline.diskWritesSettled()]).then(() => (atRest = true));
  while (!atRest) {
    releaseOne();
    await settle();
  }

  expect(asked, "questions about the page's own writes").toEqual([]);
  for (const [where, versions] of landedInOrder()) expect(versions, where).toEqual([...versions].sort((a, b) => a - b));
  expect(saves.started.disk.filter(([file, v]) => !isTextOf(v, file)), "disk writes of another file's text").toEqual([]);
  expect(saves.crossed, 'cloud saves under a name their file did not hold').toEqual([]);
  for (const { file, disk } of closed) {
    expect(saves.started.disk.slice(disk).some(([f]) => f === file), `disk write of closed ${file}`).toBe(false);
  }
  for (const file of displaced) {
    if (!handleOf(file)) continue;
    const newest = newestTextOf(file);
    if (newest > 0) expect(saves.started.disk.filter(([f]) => f === file).at(-1)?.[1], `last disk write of displaced ${file}`).toBe(newest);
  }
  const account = service.account(token);
  for (const path of names.paths) {
    const text = store.getBuffer(path);
    // The name's cache is its file's from that file's first save there; a text a Save As wrote
    // to the file was never saved under the name.
    const version = versionOf(text ?? '');
    if (version > 0 && saves.owners.get(version) === saves.holders.get(path)) expect(readBufferCache(path)).toBe(text);
    const snapshots = readSnapshots(path).map((s) => s.content);
    expect(snapshots.every((s) => saves.owners.has(versionOf(s)))).toBe(true);
    if (text === null) continue;
    const file = saves.holders.get(path)!;
    expect(isTextOf(versionOf(text), file), `text of ${path}`).toBe(true);
    const lastDiskWrite = saves.started.disk.filter(([f]) => f === file).at(-1);
    // A failed last write leaves the disk behind until the next save, as a failed disk write does.
    if (lastDiskWrite && saves.landed.disk.some(([f, v]) => f === file && v === lastDiskWrite[1])) {
      expect(saves.onDisk.get(file), `disk ${path}`).toBe(text);
    }
    names.expectCloudAtRest(path, versionOf(text), account.files.get(path)?.content);
  }
});
