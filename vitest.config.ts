import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['tests/web/**/*.test.{ts,tsx}'],
    environment: 'happy-dom',
    // Editor tests build real CodeMirror views; a busy machine must slow them, not fail them.
    testTimeout: 30_000,
    setupFiles: ['tests/web/patientWaits.ts'],
    hookTimeout: 60_000,
  },
});
