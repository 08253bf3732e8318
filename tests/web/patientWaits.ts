// vi.waitFor gives up after one second unless told otherwise; a busy machine must slow these
// tests, not fail them, so every wait without its own limit gets ten seconds.
import { vi } from 'vitest';

const waitFor = vi.waitFor;
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === 'number' ? options : { timeout: 10_000, ...options })) as typeof vi.waitFor;
