import { defineConfig } from 'vitest/config';

// The page is built into static files that the CMake build compresses and
// embeds into the executable. Unit tests are every src/**/*.test.ts.
export default defineConfig({
  base: '/',
  build: {
    target: 'es2022',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
  },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
  },
});
