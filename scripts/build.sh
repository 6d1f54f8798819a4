#!/usr/bin/env bash
# Configures and builds into build/ (or $TESSEL_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${TESSEL_BUILD_DIR:-build}"
cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
