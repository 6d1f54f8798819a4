#!/usr/bin/env bash
# Fuzzes the .trashinfo reader (outside data) with libFuzzer for a few
# seconds through the project's one fuzz runner. Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing"
  echo "0 passed, 1 failed"
  exit 1
fi
out="${TMPDIR:-/tmp}/tessel-fuzz"
if FUZZ_OUT="$out" bash fuzz/run.sh "${FUZZ_SECONDS:-15}" trash_info >"$out.log" 2>&1; then
  echo "trashinfo fuzzing: no crash"
  echo "1 passed, 0 failed"
else
  tail -n 30 "$out.log"
  echo "0 passed, 1 failed"
  exit 1
fi
