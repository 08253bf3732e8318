// The save fuzzes' stand-ins for slow places: disk writes and the stand-in service's answers to
// cloud saves are held until the fuzz releases them, in the order it picks, and some of them fail.
// Texts are "text:" and a version number, so the order of what landed can be checked. The disk is
// keyed by the file's handle, which a rename keeps, the cloud by path.
import type { FileRecord } from '../../web/shell/files';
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
  /** The outcome of each path's last cloud save that was answered. */
  cloudAnswered: new Map<string, boolean>(),
  random: Math.random as () => number,
};

export function resetSaves(random: () => number): void {
  saves.held.length = 0;
  saves.onDisk.clear();
  saves.cloudAnswered.clear();
  for (const list of [saves.started.disk, saves.started.cloud, saves.landed.disk, saves.landed.cloud]) list.length = 0;
  saves.random = random;
}

/** Releases one held write or answer, picked at random; nothing when none is held. */
export function releaseOne(): void {
  saves.held.splice(Math.floor(saves.random() * saves.held.length), 1)[0]?.();
}

/** The disk back-end's `saveFile`. */
export function heldDiskWrite(record: FileRecord, text: string): Promise<FileRecord> {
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

/** The stand-in's answer hook: cloud saves wait, other requests are answered as usual. */
export function heldCloudAnswer(request: LoggedRequest) {
  if (request.method !== 'PUT') return undefined;
  const { path, content } = JSON.parse(request.body);
  const fails = saves.random() < FAILING;
  return new Promise<{ status: number; body: unknown } | undefined>((resolve) =>
    saves.held.push(() => {
      saves.cloudAnswered.set(path, !fails);
      if (fails) return resolve({ status: 500, body: { error: 'busy' } });
      saves.landed.cloud.push([path, versionOf(content)]);
      resolve(undefined);
    }),
  );
}

/** Every file's and cloud path's landed versions, to be checked for increasing order. */
export function landedInOrder(): [string, number[]][] {
  const out: [string, number[]][] = [];
  for (const target of ['disk', 'cloud'] as const) {
    for (const key of new Set(saves.landed[target].map(([k]) => k))) {
      out.push([`${target} ${key}`, saves.landed[target].filter(([k]) => k === key).map(([, v]) => v)]);
    }
  }
  return out;
}
