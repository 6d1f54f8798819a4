#!/usr/bin/env bash
# The C++ suites (GoogleTest through CTest). Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
dir="${TESSEL_BUILD_DIR:-build}"
log="$dir/ctest.log"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"
summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
if [ -z "$summary" ]; then
  echo "0 passed, 1 failed"
  exit 1
fi
failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
echo "$((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
