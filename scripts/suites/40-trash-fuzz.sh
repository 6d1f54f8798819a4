#!/usr/bin/env bash
# Fuzzes the .trashinfo reader (outside data) with libFuzzer for a few
# seconds. Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing"
  echo "0 passed, 1 failed"
  exit 1
fi
out="${TMPDIR:-/tmp}/tessel-trashinfo-fuzz"
mkdir -p "$out/corpus"
printf '[Trash Info]\nPath=/a%%20b/c\nDeletionDate=2004-08-31T22:32:08\n' >"$out/corpus/seed"
if ! clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. \
     platform/posix/trash_info_posix.cpp platform/posix/trash_info_fuzz.cpp -o "$out/fuzz"; then
  echo "0 passed, 1 failed"
  exit 1
fi
if "$out/fuzz" -max_total_time="${FUZZ_SECONDS:-15}" -max_len=4096 "$out/corpus" >"$out/log" 2>&1; then
  echo "trashinfo fuzzing: no crash"
  echo "1 passed, 0 failed"
else
  tail -n 30 "$out/log"
  echo "0 passed, 1 failed"
  exit 1
fi
