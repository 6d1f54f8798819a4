#!/usr/bin/env bash
# Runs a command on a private X display: starts Xvfb (1920x1080, no TCP),
# exports DISPLAY to it (WAYLAND_DISPLAY unset), runs the command and stops
# Xvfb after it. The one display starter of the window tests and the
# benchmarks. Exit status: the command's, or 1 with "Xvfb did not start".
# Usage: scripts/with_xvfb.sh COMMAND [ARG]...
set -uo pipefail

display_file=$(mktemp)
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"
unset WAYLAND_DISPLAY
"$@"
