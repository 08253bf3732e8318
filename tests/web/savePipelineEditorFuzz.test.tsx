// Random typing in the mounted editor pane, tab switches and tabs taken off the strip, debounced
// saves running, explicit saves, Save As to a new name with that name opened afterwards, renames
// (some of the active file right after typing, some onto names just given up, some swapping two
// names), closes of files opened from disk, other files opened under their names (picked with a
// handle or without, or entries of a second folder of one name) and the same files coming in again
// under other names, with the stand-in's answers and the disk's writes held and released in random
// order, some of them failing. Every file opens showing the text it has on disk. At rest every open
// file's buffer, cache, disk file and cloud copy hold what was typed last, the editor shows it, a
// file whose name another file took got what was typed in it last (kept as a version of the name
// where it has no handle to its disk), the listing followed each entry's own file, no older text
// ever replaced a newer one, and no file's text reached another file or a cloud name its file did
// not hold.
import { afterAll, afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { seededRandom } from '../seededRandom';
import { startHostedService } from '../servers/hostedService.mjs';
import { dropSelectionEvents, mount, step, unmount } from './freshApp';
import {
  heldCloudAnswer,
  isTextOf,
  landedInOrder,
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

vi.mock('../../web/shell/platform', () => ({ isWeb: false, isDesktopShell: true, isMobileShell: false, coarsePointer: false }));
// No predictions: the dispatcher would ask the service, and this is about saving.
vi.mock('../../web/editor/prediction', () => ({ requestPrediction: () => Promise.resolve('') }));
// The instance the test reads, kept by the mock through the module resets.
const held = await vi.hoisted(() => import('./heldSaves'));
vi.mock('../../web/shell/files', async (original) => ({ ...(await original<object>()), ...held.heldFiles }));
// No other program writes to this disk: a question would be about the page's own writes.
const asked: string[] = [];
vi.mock('../../web/shell/askConfirm', () => ({ askConfirm: async (question: string) => (asked.push(question), true) }));

type Service = Awaited<ReturnType<typeof startHostedService>>;
let service: Service;

beforeAll(async () => {
  service = await startHostedService();
  // Same origin as the page, as the shell's own requests are not held back by the page's origin.
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${service.url}/app`);
});
afterAll(() => service.close());
beforeEach(() => dropSelectionEvents());
afterEach(async () => {
  await unmount();
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  service.setAnswerHook(undefined);
});

/** Lets requests under way move on; whether they reach their hold by then is left to chance. */
const settle = () => step(() => new Promise((resolve) => setTimeout(resolve, 0)));

it.each([1, 2, 3, 4, 5, 6])('keeps what was typed in every place, seed %i', async (seed) => {
  resetSaves(seededRandom(seed));
  const random = saves.random;
  const { token } = await loadShellSession(service);
  const store = await import('../../web/shell/store');
  const { EditorPane } = await import('../../web/editor/EditorPane');
  const { closeTab } = await import('../../web/editor/Tabs');
  const { flushEditorSave } = await import('../../web/editor/useFileEditor');
  const { saveActiveFile } = await import('../../web/editor/activeFileSave');
  const { renameOpenFile } = await import('../../web/shell/renameFile');
  const { pickAndOpenFile } = await import('../../web/shell/pickAndOpen');
  const { contentOf, diskWritesSettled } = await import('../../web/account/savePipeline');
  const { cloudSavesSettled } = await import('../../web/account/cloudFiles');
  const { readBufferCache, readSnapshots } = await import('../../web/vcs/localStore');

  watchCloudSends();
  service.setAnswerHook(heldCloudAnswer);

  const names = trackNames(random, store.isPathTaken);
  const listing = trackListing(store);
  /** What the user typed last into each open path. */
  const typed = new Map<string, string>();
  const take = (path: string, file: string, text: string) => {
    names.take(path, file);
    typed.set(path, text);
  };
  /** Takes the path from the workspace's files; answers the file that held it and its text. */
  const giveUp = (path: string) => {
    const held = { file: names.giveUp(path), text: typed.get(path)! };
    typed.delete(path);
    return held;
  };
  /** A file on disk with a text of its own, numbered below the typed ones. */
  const fileOnDisk = (file: string, version: number) => {
    saves.owners.set(version, file);
    saves.onDisk.set(file, `text:${version}`);
  };
  for (let i = 0; i < 6; i++) {
    const path = `/w/f${i}.ts`;
    fileOnDisk(path, -1 - i);
    saves.picks.open = { name: `f${i}.ts`, path, content: '', handle: path };
    await step(() => pickAndOpenFile());
    take(path, path, saves.onDisk.get(path)!);
  }
  // The sample file's tab is there from the start, with its sample text until it is typed in.
  typed.set(store.FIRST_SAMPLE_PATH, contentOf(store.FIRST_SAMPLE_PATH));
  await mount(<EditorPane />);
  const editor = () => store.currentEditor.value!;
  /** The file just opened under `path` shows the text it has on disk. */
  const opened = (path: string, file: string) => {
    const text = saves.onDisk.get(file)!;
    take(path, file, text);
    expect([store.activePath.value, editor().state.doc.toString()], `${file} opened under ${path}`).toEqual([path, text]);
  };

  let version = 0;
  /** Types a new version over the active file's text. */
  const typeVersion = () => {
    version += 1;
    const text = `text:${version}`;
    const path = store.activePath.value;
    saves.owners.set(version, saves.holders.get(path)!);
    names.madeAt.set(path, version);
    editor().dispatch({ changes: { from: 0, to: editor().state.doc.length, insert: text }, userEvent: 'input.type' });
    typed.set(path, text);
  };
  /** Renames from the explorer; the new name holds what the old one did. */
  const rename = (path: string, renamed: string) => {
    const { file, text } = giveUp(path);
    // Taken first: the rename may send the file's save under the new name at once.
    take(renamed, file, text);
    renameOpenFile(path, renamed);
    listing.renamed(path, renamed, file);
    expect(store.getFileRecord(renamed)?.handle, `${path} renamed to ${renamed}`).toBe(handleOf(file));
  };
  const explicitSaves: Promise<void>[] = [];
  /** Files whose name another file took, with what was typed in them last. */
  const displaced: { file: string; text: string }[] = [];
  for (let round = 0; round < 150; round++) {
    const roll = random();
    const active = store.activePath.value;
    if (roll < 0.35) {
      await step(typeVersion);
    } else if (roll < 0.5) {
      await step(() => store.openPath(names.pick()));
    } else if (roll < 0.55) {
      // Taking the tab off the strip keeps the file: its pending save runs.
      const tab = store.openTabs.value.find((t) => t.path === active);
      if (tab) await step(() => closeTab(new Event('click'), tab));
    } else if (roll < 0.6) {
      // The typing pause is over: the debounced save runs.
      await step(() => flushEditorSave());
    } else if (roll < 0.87) {
      releaseOne();
    } else if (roll < 0.89) {
      // Mod-S, racing the debounced writes of the same file.
      await step(() => void explicitSaves.push(saveActiveFile(false)));
    } else if (roll < 0.9) {
      // The same file comes in again under another name, picked or as an entry: a fresh name, or
      // one another file holds. Its tab shows, with what was typed there, and no name changes hands.
      const path = names.pick();
      const file = saves.holders.get(path)!;
      const other = random() < 0.5 ? `/x/again${round}.ts` : names.pick();
      // A file read without a handle cannot be known again.
      if (other === path || !handleOf(file)) continue;
      if (random() < 0.5) {
        saves.picks.open = { name: other.slice(3), path: other, content: '', handle: file };
        await step(() => pickAndOpenFile());
      } else {
        await step(() => listing.list(other, file));
        await step(() => store.openEntry(other));
      }
      expect([store.activePath.value, editor().state.doc.toString()], `${file} again under ${other}`).toEqual([path, typed.get(path)]);
      for (const held of names.paths) expect(store.getFileRecord(held)?.handle, `holder of ${held}`).toBe(handleOf(saves.holders.get(held)));
    } else if (roll < 0.91) {
      // Another file of the same name opened, as two README.md of different folders on the web,
      // picked or an entry of a second folder of one name; the shown file's typing may still wait
      // for its save.
      const path = names.pick();
      const gone = giveUp(path);
      displaced.push(gone);
      const door = random();
      const file = door < 0.6 ? `elsewhere ${round}` : unheldFile(round);
      fileOnDisk(file, -100 - round);
      if (door < 0.3 || door >= 0.6) {
        saves.picks.open = pickOf(path, file);
        await step(() => pickAndOpenFile());
      } else {
        await step(() => listing.list(path, file));
        await step(() => store.openEntry(path));
      }
      opened(path, file);
      // What was typed in a file without a handle, in its editor or its buffer, is kept as a version.
      if (!handleOf(gone.file) && gone.text !== saves.onDisk.get(gone.file)) {
        expect(readSnapshots(path).map((s) => s.content), `versions of ${path} keep ${gone.file}`).toContain(gone.text);
      }
    } else if (roll < 0.92) {
      if (!names.paths.includes(active)) continue;
      // Mod-Shift-S to a new name, which is now and then opened afterwards with Mod-O.
      const target = `${active}.s${round}`;
      const picked = { name: target.slice(3), path: target, content: '', handle: `saved ${round}` };
      saves.picks.saveAs = picked;
      await step(() => saveActiveFile(true));
      if (random() < 0.7) {
        saves.picks.open = picked;
        await step(() => pickAndOpenFile());
        opened(target, picked.handle);
      }
    } else if (roll < 0.94) {
      if (!names.paths.includes(active)) continue;
      // A rename of the active file within the typing pause: the save still waits.
      await step(() => {
        typeVersion();
        rename(active, names.newName(active, round));
      });
    } else if (names.paths.length > 1) {
      const path = names.pick();
      // Here the save has run before the rename or close.
      await step(() => flushEditorSave());
      if (roll < 0.95) {
        giveUp(path);
        await step(() => store.closePath(path));
      } else if (roll < 0.97) {
        await step(() => rename(path, names.newName(path, round)));
      } else {
        // Two files swap their names, each taking the name the other has just given up, where no
        // entry of the opened folder is listed under them.
        const other = names.paths.find((p) => p !== path)!;
        if (listing.lists(path) || listing.lists(other)) continue;
        await step(() => {
          rename(path, `${path}.r${round}`);
          rename(other, path);
          rename(`${path}.r${round}`, other);
        });
      }
    }
    listing.expectShown(`in round ${round}`);
    await settle();
  }
  await step(() => flushEditorSave());
  let atRest = false;
  void Promise.all([cloudSavesSettled(), diskWritesSettled(), ...explicitSaves]).then(() => (atRest = true));
  while (!atRest) {
    releaseOne();
    await settle();
  }

  expect(asked, "questions about the page's own writes").toEqual([]);
  for (const [where, versions] of landedInOrder()) expect(versions, where).toEqual([...versions].sort((a, b) => a - b));
  expect(saves.started.disk.filter(([file, v]) => !isTextOf(v, file)), "disk writes of another file's text").toEqual([]);
  expect(saves.crossed, 'cloud saves under a name their file did not hold').toEqual([]);
  expect(editor().state.doc.toString()).toBe(typed.get(store.activePath.value));
  for (const { file, text } of displaced) {
    if (versionOf(text) < 0 || !handleOf(file)) continue;
    expect(saves.started.disk.filter(([f]) => f === file).at(-1)?.[1], `last disk write of displaced ${file}`).toBe(versionOf(text));
  }
  const account = service.account(token);
  for (const path of names.paths) {
    const text = typed.get(path)!;
    expect(store.getBuffer(path), `buffer ${path}`).toBe(text);
    // A file never edited need not have been saved.
    if (versionOf(text) < 0) continue;
    // The file on disk, whatever names it had.
    const file = saves.holders.get(path)!;
    // A text a Save As wrote to the file was never saved under its name.
    if (saves.owners.get(versionOf(text)) === file) expect(readBufferCache(path), `cache ${path}`).toBe(text);
    expect(store.getFileRecord(path)?.handle, `record of ${path}`).toBe(handleOf(file));
    // A file read without a handle has no way to its disk.
    if (handleOf(file)) {
      const lastWrite = saves.started.disk.filter(([f]) => f === file).at(-1);
      expect(lastWrite?.[1], `last disk write of ${path}`).toBe(versionOf(text));
      // A failed last write leaves the disk behind until the next save, as a failed disk write does.
      if (saves.landed.disk.some(([f, v]) => f === file && v === lastWrite?.[1])) expect(saves.onDisk.get(file), `disk ${path}`).toBe(text);
    }
    names.expectCloudAtRest(path, versionOf(text), account.files.get(path)?.content);
  }
});
