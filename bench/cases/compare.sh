# Comparison of two trees of 50,000 files, against diff -rq. The right tree
# is a copy an hour newer, so both tools read every file's contents (diff
# reads files of equal size; compare_dirs with byContent reads files of equal
# size whose times differ).
left="$work/compare-50k/left"
right="$work/compare-50k/right"
if [ ! -f "$work/compare-50k.complete" ]; then
  rm -rf "$work/compare-50k" && mkdir -p "$work/compare-50k"
  python3 bench/cases/analysis_tree.py "$left" 50000
  cp -r "$left" "$right"
  find "$right" -type f -print0 | xargs -0 touch -d "@$(( $(date +%s) + 3600 ))"
  touch "$work/compare-50k.complete"
fi
hyperfine --warmup 1 --runs 5 --export-json "$work/compare.json" \
  "$bin call compare_dirs '{\"left\":\"$left\",\"right\":\"$right\",\"recursive\":true,\"byContent\":true}' >/dev/null" \
  "diff -rq '$left' '$right' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/compare.json" "compare_dirs 2x50k by content" "diff -rq"
