# Folder size of the 200,000-file tree, against du -sb.
tree="$work/analysis-200k"
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree" && python3 bench/cases/analysis_tree.py "$tree" 200000 --links && touch "$tree.complete"
fi
hyperfine --warmup 1 --runs 5 --export-json "$work/folder_size.json" \
  "$bin call folder_size '{\"path\":\"$tree\"}' >/dev/null" \
  "du -sb '$tree' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/folder_size.json" "folder_size 200k" "du -sb"
