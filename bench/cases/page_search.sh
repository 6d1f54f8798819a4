# The page in Chromium while a search streams 100,000 results into a search
# tab: the time to the first rows drawn, the time to the last result, and the
# frame times while results arrive (aim: no frame over 50 ms).
list="$work/list-100k"
node ui/e2e/data_maker.mjs flat "$list" 95000 5000
node bench/page/page_search.mjs "$bin" "$list" "$work" >"$work/page_search.json"
python3 - "$work/page_search.json" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
print(f"page search 100k: {p['results']} results, first rows {p['firstRowsMs']:.0f} ms, all in {p['doneMs']:.0f} ms; "
      f"{p['frames']} frames, max {p['frameMaxMs']:.1f} ms, p95 {p['frameP95Ms']:.1f} ms (aim: none over 50 ms)")
PY
