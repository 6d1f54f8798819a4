#!/usr/bin/env bash
# The real desktop window under a private Xvfb, driven by WebKitWebDriver.
# Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
source ui/scripts/vitest-suite.sh

display_file=$(mktemp)
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  echo "Xvfb did not start"
  echo "0 passed, 1 failed"
  exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"
unset WAYLAND_DISPLAY
run_vitest vitest.window.config.ts
