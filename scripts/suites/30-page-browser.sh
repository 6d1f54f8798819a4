#!/usr/bin/env bash
# The page in a real browser (Debian's Chromium through playwright-core)
# against `tessel serve` on temp fixture folders; each test file starts and
# stops its own server. Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
source ui/scripts/vitest-suite.sh
run_vitest vitest.e2e.config.ts
