import { defineConfig } from 'vitest/config';

// The real host under Xvfb, one window at a time.
export default defineConfig({
  test: {
    include: ['tests/e2e/desktop/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 90_000,
  },
});
