// The save fuzzes' stand-ins for slow places: disk writes and the stand-in service's answers to
// cloud saves are held until the fuzz releases them, in the order it picks, and some of them fail.
// Texts are "text:" and a version number, so the order of what landed can be checked; the fuzz
// notes which file each version is of, and which file holds each path. The disk is keyed by the
// file's handle, which a rename keeps, the cloud by path. Picks, Save As targets and the opened
// folder's entries answer from that disk, as the fuzz sets them up.
import { expect, vi } from 'vitest';
import type { FileRecord } from '../../web/shell/files';
import type * as Store from '../../web/shell/store';
import type { LoggedRequest } from '../servers/http.mjs';

const FAILING = 0.15;

export const versionOf = (text: string) => Number(text.split(':')[1]);

export const saves = {
  held: [] as (() => void)[],
  /** What each file holds on disk, by handle. */
  onDisk: new Map<string, string>(),
  /** Per target, the writes as [handle or path, version] in the order they started and landed. */
  started: { disk: [] as [string, number][], cloud: [] as [string, number][] },
  landed: { disk: [] as [string, number][], cloud: [] as [string, number][] },
  /** The file (its handle) that each version is a text of. */
  owners: new Map<number, string>(),
  /** The files a Save As wrote a version to, besides its owner. */
  copies: new Map<number, Set<string>>(),
  /** What the next Save As and the next pick answer, once each: a dialog no test set up is cancelled. */
  picks: { saveAs: null as FileRecord | null, open: null as FileRecord | null },
  /** The handles of the opened folder's entries, by path. */
  listed: new Map<string, string>(),
  /** The file that holds each path of the workspace now. */
  holders: new Map<string, string>(),
  /** Cloud saves sent while the path was not held by the file of their text, as [path, version]. */
  crossed: [] as [string, number][],
  random: Math.random as () => number,
};

export function resetSaves(random: () => number): void {
  saves.held.length = 0;
  saves.onDisk.clear();
  saves.owners.clear();
  saves.copies.clear();
  saves.picks = { saveAs: null, open: null };
  saves.listed.clear();
  saves.holders.clear();
  saves.crossed.length = 0;
  for (const list of [saves.started.disk, saves.started.cloud, saves.landed.disk, saves.landed.cloud]) list.length = 0;
  saves.random = random;
}

/** Whether a version is a text of the file: made for it, or written to it by a Save As. */
export function isTextOf(version: number, file: string | undefined): boolean {
  return saves.owners.get(version) === file || (file !== undefined && (saves.copies.get(version)?.has(file) ?? false));
}

/** The newest version that is a text of the file. */
export function newestTextOf(file: string): number {
  const versions = [...saves.owners.keys(), ...saves.copies.keys()].filter((v) => isTextOf(v, file));
  return Math.max(...versions);
}

/** Releases one held write or answer, picked at random; nothing when none is held. */
export function releaseOne(): void {
  saves.held.splice(Math.floor(saves.random() * saves.held.length), 1)[0]?.();
}

/** The disk back-end's `saveFile`. */
function heldDiskWrite(record: FileRecord, text: string): Promise<FileRecord> {
  const file = String(record.handle);
  saves.started.disk.push([file, versionOf(text)]);
  return new Promise((resolve, reject) => {
    const fails = saves.random() < FAILING;
    saves.held.push(() => {
      if (fails) return reject(new Error('disk full'));
      saves.onDisk.set(file, text);
      saves.landed.disk.push([file, versionOf(text)]);
      resolve({ ...record, content: text });
    });
  });
}

/** The back-end's `saveFileAs`: the picked target is written at once, as a picker's write starts at once. */
async function pickedSaveAs(_name: string, text: string): Promise<FileRecord | null> {
  const target = saves.picks.saveAs;
  saves.picks.saveAs = null;
  if (!target) return null;
  const file = String(target.handle);
  const version = versionOf(text);
  saves.onDisk.set(file, text);
  saves.started.disk.push([file, version]);
  saves.landed.disk.push([file, version]);
  saves.copies.set(version, new Set(saves.copies.get(version)).add(file));
  return { ...target, content: text };
}

/** The back-end's `openFile`: the picked file, with what it holds on disk, or as read without a handle. */
async function pickedFile(): Promise<FileRecord | null> {
  const picked = saves.picks.open;
  saves.picks.open = null;
  if (!picked || picked.handle === undefined) return picked;
  return { ...picked, content: saves.onDisk.get(String(picked.handle)) ?? '' };
}

// Files read without a handle, as a browser without the file pickers reads them, are known to the
// fuzzes by names of their own, which no record holds.
const UNHELD = 'read without a handle ';
export const unheldFile = (n: number) => `${UNHELD}${n}`;
/** The handle of a file's record: none for a file read without one. */
export const handleOf = (file: string | undefined) => (file?.startsWith(UNHELD) ? undefined : file);

/** A pick of the file under `path`; one without a handle answers the text it was read with. */
export function pickOf(path: string, file: string): FileRecord {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const handle = handleOf(file);
  return handle === undefined ? { name, path, content: saves.onDisk.get(file) ?? '' } : { name, path, content: '', handle };
}

/** The back-end's `openFolderEntry`: the listed file, with what it holds on disk. */
async function listedEntry(path: string): Promise<FileRecord | null> {
  const file = saves.listed.get(path);
  return file === undefined ? null : { name: path.slice(path.lastIndexOf('/') + 1), path, content: saves.onDisk.get(file) ?? '', handle: file };
}

/** The file facade's operations that the fuzzes stand in for. */
export const heldFiles = {
  saveFile: heldDiskWrite,
  saveFileAs: pickedSaveAs,
  openFile: pickedFile,
  openFolderEntry: listedEntry,
  listedHandle: (path: string): string | undefined => saves.listed.get(path),
  readOnDisk: async (record: FileRecord): Promise<string | null> => saves.onDisk.get(String(record.handle)) ?? record.content,
};

/** The stand-in's answer hook: cloud saves wait, other requests are answered as usual. */
export function heldCloudAnswer(request: LoggedRequest) {
  if (request.method !== 'PUT') return undefined;
  const { path, content } = JSON.parse(request.body);
  const fails = saves.random() < FAILING;
  return new Promise<{ status: number; body: unknown } | undefined>((resolve) =>
    saves.held.push(() => {
      if (fails) return resolve({ status: 500, body: { error: 'busy' } });
      saves.landed.cloud.push([path, versionOf(content)]);
      resolve(undefined);
    }),
  );
}

/**
 * Counts a cloud save as started when the page sends it, not when it arrives, and notes it as
 * crossed when the path's holder then is not the file of its text.
 */
export function watchCloudSends(): void {
  const realFetch = globalThis.fetch;
  vi.stubGlobal('fetch', (input: string, init?: RequestInit) => {
    if (init?.method === 'PUT') {
      const { path, content } = JSON.parse(String(init.body));
      const version = versionOf(content);
      saves.started.cloud.push([path, version]);
      if (!isTextOf(version, saves.holders.get(path))) saves.crossed.push([path, version]);
    }
    return realFetch(input, init);
  });
}

/**
 * The versions that landed, to be checked for increasing order: per file on disk, and per path and
 * file in the cloud, since a path taken over by another file gets that file's texts, older or not.
 */
export function landedInOrder(): [string, number[]][] {
  const out: [string, number[]][] = [];
  const keys = {
    disk: ([file]: [string, number]) => `disk ${file}`,
    cloud: ([path, version]: [string, number]) => `cloud ${path} of ${saves.owners.get(version)}`,
  };
  for (const target of ['disk', 'cloud'] as const) {
    const key = keys[target];
    for (const group of new Set(saves.landed[target].map(key))) {
      out.push([group, saves.landed[target].filter((write) => key(write) === group).map(([, v]) => v)]);
    }
  }
  return out;
}

/**
 * The fuzz's own account of the workspace's names: those held now (which file holds each is in
 * `saves.holders`), those given up and held by no file since, and per held name the count of
 * cloud saves started when its file took it and the version its file made there last. A name given
 * up is taken again only where nothing else answers to it (`isTaken`): an entry of the opened
 * folder stays listed under it.
 */
export function trackNames(random: () => number, isTaken: (path: string) => boolean) {
  const names = {
    paths: [] as string[],
    givenUp: [] as string[],
    sentFrom: new Map<string, number>(),
    madeAt: new Map<string, number>(),
    take(path: string, file: string): void {
      names.paths.push(path);
      names.givenUp = names.givenUp.filter((p) => p !== path);
      saves.holders.set(path, file);
      names.sentFrom.set(path, saves.started.cloud.length);
    },
    /** Takes the name from the file holding it; answers that file. */
    giveUp(path: string): string {
      const file = saves.holders.get(path)!;
      names.paths = names.paths.filter((p) => p !== path);
      names.givenUp.push(path);
      saves.holders.delete(path);
      names.madeAt.delete(path);
      return file;
    },
    pick: () => names.paths[Math.floor(random() * names.paths.length)],
    /** A fresh name made from `path`, or now and then one given up. */
    newName: (path: string, suffix: number) => {
      const free = names.givenUp.filter((name) => !isTaken(name));
      return free.length > 0 && random() < 0.5 ? free[Math.floor(random() * free.length)] : `${path}.r${suffix}`;
    },
    /**
     * At rest, the cloud copy of a held name: the last save sent there since its file took it
     * carries the file's newest version when that version was made there, and once that save has
     * landed the cloud holds the text. `stored` is what the stand-in holds for the name.
     */
    expectCloudAtRest(path: string, newest: number, stored: string | undefined): void {
      const last = saves.started.cloud.slice(names.sentFrom.get(path)).filter(([p]) => p === path).at(-1)?.[1];
      if (names.madeAt.get(path) === newest) expect(last, `last cloud save of ${path}`).toBe(newest);
      if (last === newest && saves.landed.cloud.some(([p, v]) => p === path && v === newest)) expect(stored, `cloud ${path}`).toBe(`text:${newest}`);
    },
  };
  return names;
}

/**
 * The opened folder as the fuzzes list it, one entry at a time, with the file its listing keeps for
 * it. The entry goes with its own file when that is renamed from the entry's path; a close, and a
 * rename of another file holding that path, leave it where it is.
 */
export function trackListing(store: typeof Store) {
  let entry: { path: string; file: string } | null = null;
  return {
    list(path: string, file: string): void {
      saves.listed.clear();
      saves.listed.set(path, file);
      entry = { path, file };
      store.setOpenedFolder({ name: 'w', entries: [{ name: path.slice(3), path }] });
    },
    renamed(path: string, renamed: string, file: string): void {
      if (entry?.path === path && entry.file === file) entry = { path: renamed, file };
    },
    lists: (path: string) => entry?.path === path,
    expectShown(when: string): void {
      expect(store.openedFolder.value?.entries.map((listed) => listed.path) ?? [], `listing ${when}`).toEqual(entry ? [entry.path] : []);
    },
  };
}
