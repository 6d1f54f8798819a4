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
python3 - "$work/search_name.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
for peer, name in [(r[1], "fd -u -j1 -g"), (r[2], "find -iname")]:
    print(f"search name 200k: tessel {r[0]['mean']*1000:.1f} ms, {name} {peer['mean']*1000:.1f} ms, ratio tessel/peer = {r[0]['mean']/peer['mean']:.2f}")
PY
