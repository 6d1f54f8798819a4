#!/usr/bin/env bash
# Installs what is missing, builds, runs every test suite of scripts/suites/
# and prints "N passed, N failed" as its last line. Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")"
if ! scripts/deps.sh || ! scripts/build.sh; then
  echo "0 passed, 1 failed"
  exit 1
fi
passed=0
failed=0
for suite in scripts/suites/*.sh; do
  echo "== $(basename "$suite" .sh)"
  out=$(mktemp)
  bash "$suite" 2>&1 | tee "$out"
  counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$out" | tail -n 1)
  rm -f "$out"
  if [ -z "$counts" ]; then
    echo "suite $(basename "$suite") printed no counts"
    failed=$((failed + 1))
    continue
  fi
  passed=$((passed + ${counts%% passed*}))
  f=${counts#*, }
  failed=$((failed + ${f%% failed}))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
