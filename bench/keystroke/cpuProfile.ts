// Main-thread time of a typing run from a V8 CPU profile of an unminified build that keeps one
// file per module: all of it but the idle samples, the self time of each module and of each of
// our functions, and the part spent under the save that follows a pause in typing.

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string };
  children?: number[];
}

export interface CpuProfile {
  nodes: ProfileNode[];
  samples: number[];
  timeDeltas: number[];
}

export interface CpuTime {
  /** Milliseconds the main thread was not idle. */
  busyMs: number;
  /** Of those, the milliseconds under the save of the typed text, whatever it called. */
  saveMs: number;
  /** Self time by our module, by package, or by the profiler's name for native work. */
  byModule: Map<string, number>;
  /** Self time of each of our functions, as "module: function". */
  byOurFunction: Map<string, number>;
}

// The save the typing schedules: the local copies, the snapshot and the cloud copy.
const SAVE_MODULES = new Set(['web/account/savePipeline', 'web/account/cloudFiles', 'web/vcs/localStore']);

/** "web/editor/ghostText" for our modules, "@codemirror/view" for a package's. */
function moduleOf(frame: ProfileNode['callFrame']): string {
  if (!frame.url) return frame.functionName || '(anonymous)';
  const path = new URL(frame.url).pathname.replace(/^\/assets\//, '').replace(/-[\w-]{8}\.js$/, '');
  const inPackage = /node_modules\/((@[^/]+\/)?[^/]+)/.exec(path);
  return inPackage ? inPackage[1] : path;
}

const isOurs = (module: string): boolean => module.startsWith('web/');

const add = (map: Map<string, number>, key: string, ms: number) => map.set(key, (map.get(key) ?? 0) + ms);

export function cpuTime(profile: CpuProfile): CpuTime {
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const parents = new Map<number, number>();
  for (const node of profile.nodes) for (const child of node.children ?? []) parents.set(child, node.id);
  const underSave = new Map<number, boolean>();
  const isUnderSave = (id: number): boolean => {
    let known = underSave.get(id);
    if (known === undefined) {
      const parent = parents.get(id);
      known = SAVE_MODULES.has(moduleOf(nodes.get(id)!.callFrame)) || (parent !== undefined && isUnderSave(parent));
      underSave.set(id, known);
    }
    return known;
  };
  const time: CpuTime = { busyMs: 0, saveMs: 0, byModule: new Map(), byOurFunction: new Map() };
  profile.samples.forEach((id, i) => {
    const frame = nodes.get(id)?.callFrame;
    if (!frame || frame.functionName === '(idle)') return;
    const ms = (profile.timeDeltas[i] ?? 0) / 1000;
    time.busyMs += ms;
    if (isUnderSave(id)) time.saveMs += ms;
    const module = moduleOf(frame);
    add(time.byModule, module, ms);
    if (isOurs(module)) add(time.byOurFunction, `${module}: ${frame.functionName || '(anonymous)'}`, ms);
  });
  return time;
}
