# Content search (ASCII case folded, fixed text) over the 200,000-file tree,
# against ripgrep on one thread with every filter off.
tree="$work/analysis-200k"
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree" && python3 bench/cases/analysis_tree.py "$tree" 200000 --links && touch "$tree.complete"
fi
hyperfine --warmup 1 --runs 5 --export-json "$work/search_content.json" \
  "$bin call search_start '{\"root\":\"$tree\",\"opts\":{\"name\":\"\",\"content\":\"needle\",\"hidden\":true,\"max_results\":100000000}}' >/dev/null" \
  "rg -i -F -l -uuu -j1 needle '$tree' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/search_content.json" "search content 200k" "rg -i -F -l -uuu -j1"
