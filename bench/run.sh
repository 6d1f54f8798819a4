#!/usr/bin/env bash
# Benchmarks Tessel against a well-known peer on the same generated data, in
# one run, and prints the ratios. Usage: bench/run.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
command -v hyperfine >/dev/null || { sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo; $sudo apt-get install -y -qq hyperfine; }
TESSEL_BUILD_DIR=build scripts/build.sh >/dev/null
bin="$PWD/build/tessel"
work="${1:-${TMPDIR:-/tmp}/tessel-bench}"
mkdir -p "$work"

ratio() {  # name json: prints the mean of each command and tessel / peer
  python3 - "$1" "$2" <<'PY'
import json, sys
name, path = sys.argv[1], sys.argv[2]
r = json.load(open(path))["results"]
t, p = r[0]["mean"], r[1]["mean"]
print(f"{name}: tessel {t*1000:.1f} ms, peer {p*1000:.1f} ms, ratio tessel/peer = {t/p:.2f}")
PY
}

# Listing a folder of 100,000 entries, against find -printf with the same facts.
list="$work/list-100k"
if [ ! -f "$list/.complete" ]; then
  rm -rf "$list" && mkdir -p "$list"
  (cd "$list" && seq -f 'file-%06g.txt' 1 95000 | xargs touch && seq -f 'dir-%05g' 1 5000 | xargs mkdir)
  touch "$list/.complete"
fi
hyperfine --warmup 2 --runs 10 --export-json "$work/list.json" \
  "$bin call list_dir '{\"path\":\"$list\",\"hidden\":true}' >/dev/null" \
  "find '$list' -maxdepth 1 -printf '%s %T@ %y %p\\n' >/dev/null" >/dev/null
ratio "list_dir 100k" "$work/list.json"
