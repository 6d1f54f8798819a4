# Name search over a generated tree of 200,000 files, against fd (no ignore
# rules, glob) at its default threads and on one thread, and find -iname;
# first a check that Tessel and fd find the same entries. Every result is
# printed by all.
tree="$work/analysis-200k"
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree" && python3 bench/cases/analysis_tree.py "$tree" 200000 --links && touch "$tree.complete"
fi
query="{\"root\":\"$tree\",\"opts\":{\"name\":\"*.pdf\",\"hidden\":true,\"max_results\":100000000}}"
python3 bench/cases/search_check.py "search name 200k" "$bin" "$query" -- fdfind -u -g '*.pdf' "$tree"
hyperfine --warmup 1 --runs 5 --export-json "$work/search_name.json" \
  "$bin call search_start '$query' >/dev/null" \
  "fdfind -u -g '*.pdf' '$tree' >/dev/null" \
  "fdfind -u -j1 -g '*.pdf' '$tree' >/dev/null" \
  "find '$tree' -iname '*.pdf' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/search_name.json" "search name 200k" \
  "fd -u -g" "fd -u -j1 -g" "find -iname"
