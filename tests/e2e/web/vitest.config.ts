import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: fileURLToPath(new URL('../../..', import.meta.url)),
  test: {
    include: ['tests/e2e/web/**/*.test.ts'],
    environment: 'node',
    // Each file starts its own Chromium and servers; one file at a time keeps the machine calm.
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 120_000,
    // expect.poll gives up after a second unless told otherwise, and a save alone waits out the
    // typing pause first: a busy machine must slow these suites, not fail them.
    expect: { poll: { timeout: 15_000 } },
  },
});
