import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['tests/web/**/*.test.{ts,tsx}'],
    environment: 'happy-dom',
    // Editor tests build real CodeMirror views, and the save fuzzes run long beside the other
    // files' workers; a busy machine must slow them, not fail them.
    testTimeout: 60_000,
    setupFiles: ['tests/web/patientWaits.ts'],
    hookTimeout: 60_000,
  },
});
