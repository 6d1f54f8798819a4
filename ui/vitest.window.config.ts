import { defineConfig } from 'vitest/config';

// The desktop window under Xvfb, driven by WebKitWebDriver. The suite
// script starts Xvfb and sets DISPLAY.
export default defineConfig({
  test: {
    include: ['e2e/**/*.wd.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 30000,
    hookTimeout: 60000,
  },
});
