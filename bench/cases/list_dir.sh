# Listing a folder of 100,000 entries, against find -printf with the same facts.
list="$work/list-100k"
node ui/e2e/data_maker.mjs flat "$list" 95000 5000
# Both list the same entries.
entries=$("$bin" call list_dir "{\"path\":\"$list\",\"hidden\":true}" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')
peer_entries=$(find "$list" -mindepth 1 -maxdepth 1 | wc -l)
if [ "$entries" != "$peer_entries" ]; then
  echo "list_dir 100k: listed $entries entries, find $peer_entries" >&2
  return 1
fi
hyperfine --warmup 2 --runs 10 --export-json "$work/list.json" \
  "$bin call list_dir '{\"path\":\"$list\",\"hidden\":true}' >/dev/null" \
  "find '$list' -maxdepth 1 -printf '%s %T@ %y %p\\n' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/list.json" "list_dir 100k" "find -printf"
