import { defineConfig } from 'vitest/config';

// Browser end-to-end tests: Debian's Chromium through playwright-core against
// a real `tessel serve`. Files run one after another; each starts its server.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 30000,
    hookTimeout: 30000,
  },
});
