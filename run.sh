#!/usr/bin/env bash
# Installs what is missing, builds and starts Tessel on the home folder:
# the desktop window when a display is present, else `tessel serve`, which
# prints the address to open in a browser.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/tessel "$HOME"
fi
echo "No display: serving Tessel to the browser instead. Open this address on this machine:" >&2
exec build/tessel serve "$HOME"
