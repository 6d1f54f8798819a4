#!/usr/bin/env bash
# The real desktop window under a private Xvfb, driven by WebKitWebDriver.
# Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."

log=$(mktemp)
trap 'rm -f "$log"' EXIT
scripts/with_xvfb.sh bash -c 'source ui/scripts/vitest-suite.sh; run_vitest vitest.window.config.ts' 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if ! grep -qE '^[0-9]+ passed, [0-9]+ failed$' "$log"; then
  echo "0 passed, 1 failed"
  exit 1
fi
exit "$rc"
