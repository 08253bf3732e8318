// A browser's File System Access API over a disk the test holds: every pick and every listing
// answers new handle objects, which only `isSameEntry` tells apart, as a browser's do. Writes may
// be held, so that a test can act while one is under way.

/** What the disk holds, by the file's place: "folder/name", the folder a path of its own. */
export type Disk = Map<string, string>;

/** Latin-1 bytes, which no UTF-8 reader takes. */
const NOT_UTF8 = new Uint8Array([0x63, 0x61, 0x66, 0xe9, 0x0a]);

export class FakeFileHandle {
  readonly kind = 'file';
  constructor(
    private readonly files: FakeFileSystem,
    readonly place: string,
    private readonly hold: () => Promise<void>,
  ) {}
  private get disk(): Disk {
    return this.files.disk;
  }
  get name(): string {
    return this.place.slice(this.place.lastIndexOf('/') + 1);
  }
  async getFile(): Promise<Blob> {
    const text = this.disk.get(this.place);
    if (text === undefined) throw new DOMException(`${this.place} not found`, 'NotFoundError');
    return new Blob([this.files.notUtf8.has(this.place) ? NOT_UTF8 : text]);
  }
  async createWritable() {
    let written = '';
    return {
      write: async (text: string) => void (written += text),
      close: async () => {
        await this.hold();
        this.disk.set(this.place, written);
      },
    };
  }
  async isSameEntry(other: unknown): Promise<boolean> {
    return other instanceof FakeFileHandle && other.place === this.place;
  }
}

class FakeDirectoryHandle {
  readonly kind = 'directory';
  constructor(
    private readonly files: FakeFileSystem,
    readonly place: string,
  ) {}
  get name(): string {
    return this.place.slice(this.place.lastIndexOf('/') + 1);
  }
  async *entries(): AsyncGenerator<[string, FakeFileHandle]> {
    for (const place of [...this.files.disk.keys()].filter((p) => p.startsWith(`${this.place}/`))) {
      const handle = this.files.handle(place);
      yield [handle.name, handle];
    }
  }
  async getFileHandle(name: string): Promise<FakeFileHandle> {
    const place = `${this.place}/${name}`;
    if (!this.files.disk.has(place)) throw new DOMException(`${place} not found`, 'NotFoundError');
    return this.files.handle(place);
  }
  async removeEntry(name: string): Promise<void> {
    const place = `${this.place}/${name}`;
    if (this.files.refusedRemovals.has(place)) throw new DOMException(`${place} is in use`, 'NoModificationAllowedError');
    if (!this.files.disk.delete(place)) throw new DOMException(`${name} not found`, 'NotFoundError');
  }
}

export class FakeFileSystem {
  readonly disk: Disk = new Map();
  /** What the next pick of each kind answers: a place on the disk, or a folder's name. */
  readonly picks = { open: [] as string[], save: [] as string[], folder: [] as string[] };
  /** Writes whose close waits for the test, in the order they came. */
  readonly heldWrites: (() => void)[] = [];
  holdWrites = false;
  /** Places whose bytes are not UTF-8, whatever text the disk holds for them. */
  readonly notUtf8 = new Set<string>();
  /** Places whose removal the browser refuses. */
  readonly refusedRemovals = new Set<string>();

  handle(place: string): FakeFileHandle {
    return new FakeFileHandle(this, place, () =>
      this.holdWrites ? new Promise<void>((resolve) => this.heldWrites.push(resolve)) : Promise.resolve(),
    );
  }

  /** Puts the pickers on the window. */
  install(): void {
    const pickers = window as unknown as Record<string, unknown>;
    const next = (list: string[]) => {
      const place = list.shift();
      if (place === undefined) return Promise.reject(new DOMException('The user aborted a request.', 'AbortError'));
      return Promise.resolve(place);
    };
    pickers.showOpenFilePicker = async () => [this.handle(await next(this.picks.open))];
    pickers.showSaveFilePicker = async () => this.handle(await next(this.picks.save));
    pickers.showDirectoryPicker = async () => new FakeDirectoryHandle(this, await next(this.picks.folder));
  }
}
