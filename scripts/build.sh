#!/usr/bin/env bash
# Configures and builds into build/ (or $TESSEL_BUILD_DIR). Uses ccache when
# it is installed, with paths taken relative to the checkout so that several
# checkouts of the project share one cache.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${TESSEL_BUILD_DIR:-build}"
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja "${launcher[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
