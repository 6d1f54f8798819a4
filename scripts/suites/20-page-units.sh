#!/usr/bin/env bash
# The page's unit tests (Vitest): every ui/src/**/*.test.ts.
# Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
source ui/scripts/vitest-suite.sh
run_vitest vite.config.ts
