import { defineConfig } from 'vitest/config';

// The window as other programs see it, under Xvfb on a private session bus
// (scripts/suites/50-desktop.sh starts both): driven by WebKitWebDriver.
export default defineConfig({
  test: {
    include: ['e2e/**/*.desktop.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 30000,
    hookTimeout: 60000,
  },
});
