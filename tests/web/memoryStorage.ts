// A Storage for tests that run outside a browser; `failing` makes every call throw, as a
// disabled storage does, and `quota` bounds the characters of all keys and values together, as
// a browser's storage is bounded.
export class MemoryStorage implements Storage {
  private readonly items = new Map<string, string>();

  constructor(
    private readonly failing = false,
    private readonly quota = Infinity,
  ) {}

  /** Characters held, keys and values together. */
  get used(): number {
    let total = 0;
    for (const [key, value] of this.items) total += key.length + value.length;
    return total;
  }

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
    const text = String(value);
    const old = this.items.get(key);
    const after = this.used - (old === undefined ? 0 : key.length + old.length) + key.length + text.length;
    if (after > this.quota) throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
    this.items.set(key, text);
  }

  removeItem(key: string): void {
    this.check();
    this.items.delete(key);
  }

  clear(): void {
    this.items.clear();
  }
}
