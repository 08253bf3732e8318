// A Storage for tests that run outside a browser; `failing` makes every call throw, as a
// disabled or full storage does.
export class MemoryStorage implements Storage {
  private readonly items = new Map<string, string>();

  constructor(private readonly failing = false) {}

  private check(): void {
    if (this.failing) throw new DOMException('storage is disabled', 'SecurityError');
  }

  get length(): number {
    return this.items.size;
  }

  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }

  getItem(key: string): string | null {
    this.check();
    return this.items.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    this.check();
    this.items.set(key, String(value));
  }

  removeItem(key: string): void {
    this.check();
    this.items.delete(key);
  }

  clear(): void {
    this.items.clear();
  }
}
