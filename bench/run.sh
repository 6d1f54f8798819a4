#!/usr/bin/env bash
# Benchmarks Tessel against a well-known peer on the same generated data, in
# one run, and prints the ratios. Usage: bench/run.sh [WORK_DIR] [CASE…]
# Each case is a file of bench/cases/, run in order.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
command -v hyperfine >/dev/null || { sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo; $sudo apt-get install -y -qq hyperfine; }
TESSEL_BUILD_DIR=build scripts/build.sh >/dev/null
bin="$PWD/build/tessel"
work="${1:-${TMPDIR:-/tmp}/tessel-bench}"
shift || true
mkdir -p "$work"
source bench/lib.sh
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=($(ls bench/cases/*.sh | xargs -n1 basename | sed 's/\.sh$//'))
for c in "${cases[@]}"; do
  source "bench/cases/$c.sh"
done
