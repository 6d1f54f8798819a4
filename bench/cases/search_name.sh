# Name search over a generated tree of 200,000 files, against fd (one thread,
# no ignore rules, glob) and find -iname. Every result is printed by all.
tree="$work/analysis-200k"
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree" && python3 bench/cases/analysis_tree.py "$tree" 200000 --links && touch "$tree.complete"
fi
hyperfine --warmup 1 --runs 5 --export-json "$work/search_name.json" \
  "$bin call search_start '{\"root\":\"$tree\",\"opts\":{\"name\":\"*report*.txt\",\"hidden\":true,\"max_results\":100000000}}' >/dev/null" \
  "fdfind -u -j1 -g '*report*.txt' '$tree' >/dev/null" \
  "find '$tree' -iname '*report*.txt' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/search_name.json" "search name 200k" "fd -u -j1 -g" "find -iname"
