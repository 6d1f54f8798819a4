#!/usr/bin/env bash
# Search and analysis results against well-known tools on a generated tree
# (the tests: analysis_peers_test.py). Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
bin="$PWD/${TESSEL_BUILD_DIR:-build}/tessel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
tree="$work/tree"
python3 bench/cases/analysis_tree.py "$tree" 4000 --links
python3 scripts/suites/analysis_peers_test.py "$bin" "$tree" "$work"
