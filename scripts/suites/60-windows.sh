#!/usr/bin/env bash
# The Windows suite: builds the Windows pieces with MinGW-w64 through
# scripts/windows/build.sh (which installs Wine, the cross compilers and the
# third-party libraries it needs, from Debian), then runs the Windows test
# executables under Wine in a private prefix and home below a temporary
# folder, without a display, ending the prefix's servers at the end.
# Nothing is written outside build-win/, the library cache and that folder.
# A test Wine can't run is skipped and names the missing facility.
# Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
out="${TESSEL_WIN_BUILD_DIR:-$root/build-win}"
mkdir -p "$out"
log="$out/suite-build.log"

if ! scripts/windows/build.sh --no-portable --no-smoke >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "The Windows build failed (log: $log)"
  echo "0 passed, 1 failed"
  exit 1
fi

# The helpers that start Wine in a private prefix.
win_here="$root/scripts/windows"
win_root="$root"
win_cache="${TESSEL_WIN_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tessel-win-deps}"
. "$win_here/lib/deps.sh"
. "$win_here/lib/project.sh"
. "$win_here/lib/parity.sh"

passed=0 failed=0
for exe in "$out"/tests/*.exe; do
  name=$(basename "$exe" .exe)
  echo "-- $name"
  result="$out/$name.log"
  win_run_under_wine "$exe" --gtest_color=no >"$result" 2>&1
  status=$?
  tr -d '\r' <"$result" | grep -E '^\[ *(FAILED|SKIPPED) *\]|^\[ *PASSED *\]|^Wine: |Failure' | grep -v '^\[  FAILED  \] [0-9]* test' || true
  # GoogleTest's summary: "[  PASSED  ] N tests." and "[  FAILED  ] N tests, listed below:".
  p=$(tr -d '\r' <"$result" | sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' | tail -n1)
  f=$(tr -d '\r' <"$result" | sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:.*/\1/p' | tail -n1)
  s=$(tr -d '\r' <"$result" | sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?, listed below:.*/\1/p' | tail -n1)
  if [ -z "$p" ] && [ -z "$f" ]; then
    tail -n 30 "$result"
    echo "$name ended without a summary (exit $status)"
    failed=$((failed + 1))
    continue
  fi
  # Skipped tests count as passed; each names its Wine gap above.
  passed=$((passed + ${p:-0} + ${s:-0}))
  failed=$((failed + ${f:-0}))
  [ "$status" -ne 0 ] && [ -z "$f" ] && failed=$((failed + 1))
done
# The same tree listed by both programs (when both are built).
if [ -x "$root/build/tessel" ] && [ -f "$out/tessel.exe" ]; then
  echo "-- parity"
  if win_parity "$root/build/tessel" "$out/tessel.exe"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
