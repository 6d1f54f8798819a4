# Folder size of the 200,000-file tree, against du -sb (which also counts the
# folders' own sizes: only the times are compared).
tree="$work/analysis-200k"
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree" && python3 bench/cases/analysis_tree.py "$tree" 200000 --links && touch "$tree.complete"
fi
# The same tree for both: every non-folder below it is one of the files counted.
files=$("$bin" call folder_size "{\"path\":\"$tree\"}" | python3 -c 'import json, sys; print(json.load(sys.stdin)["files"])')
peer_files=$(find "$tree" -mindepth 1 ! -type d | wc -l)
if [ "$files" != "$peer_files" ]; then
  echo "folder_size 200k: counted $files files, find $peer_files" >&2
  return 1
fi
hyperfine --warmup 1 --runs 5 --export-json "$work/folder_size.json" \
  "$bin call folder_size '{\"path\":\"$tree\"}' >/dev/null" \
  "du -sb '$tree' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/folder_size.json" "folder_size 200k" "du -sb"
