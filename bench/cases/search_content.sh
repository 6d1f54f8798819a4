# Content search (ASCII case folded, fixed text) over the 200,000-file tree,
# against ripgrep with every filter off, at its default threads and on one
# thread; first a check that both find the same files.
tree="$work/analysis-200k"
if [ ! -f "$tree.complete" ]; then
  rm -rf "$tree" && python3 bench/cases/analysis_tree.py "$tree" 200000 --links && touch "$tree.complete"
fi
query="{\"root\":\"$tree\",\"opts\":{\"name\":\"\",\"content\":\"needle\",\"hidden\":true,\"max_results\":100000000}}"
python3 bench/cases/search_check.py "search content 200k" "$bin" "$query" -- rg -i -F -l -uuu needle "$tree"
hyperfine --warmup 1 --runs 5 --export-json "$work/search_content.json" \
  "$bin call search_start '$query' >/dev/null" \
  "rg -i -F -l -uuu needle '$tree' >/dev/null" \
  "rg -i -F -l -uuu -j1 needle '$tree' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/search_content.json" "search content 200k" \
  "rg -i -F -l -uuu" "rg -i -F -l -uuu -j1"
