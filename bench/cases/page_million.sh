# The page on a folder of 1,000,000 entries in Chromium: first rows (aim:
# within 2× the backend's own list_dir of 100,000), a sort by each column and
# a quick-filter keystroke (aim: drawn within 300 ms), scrolling (aim: no
# frame over 50 ms), the heap per row, and 10,000 files created a second for
# 10 s while the folder is watched (aim: no frame over 100 ms, the list ends
# exact). The burst's files are removed afterwards.
million="$work/list-1m"
if [ ! -f "$million/.complete" ]; then
  rm -rf "$million" && mkdir -p "$million"
  (cd "$million" && seq -f 'file-%07g.txt' 1 990000 | xargs touch && seq -f 'dir-%05g' 1 10000 | xargs mkdir)
  touch "$million/.complete"
fi
list="$work/list-100k"
if [ ! -f "$list/.complete" ]; then
  rm -rf "$list" && mkdir -p "$list"
  (cd "$list" && seq -f 'file-%06g.txt' 1 95000 | xargs touch && seq -f 'dir-%05g' 1 5000 | xargs mkdir)
  touch "$list/.complete"
fi
find "$million" -maxdepth 1 -name 'burst-*' -delete
node bench/page/page_million.mjs "$bin" "$million" "$list" "$work" >"$work/page_million.json"
find "$million" -maxdepth 1 -name 'burst-*' -delete
python3 - "$work/page_million.json" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
if "error" in p:
    print(f"page 1M: not measured ({p['error']})")
    sys.exit(0)
print(f"page first rows 1M: {p['firstRowsMs']:.0f} ms against the backend's list_dir of 100k {p['backend100kMs']:.0f} ms, "
      f"ratio = {p['ratio']:.2f} (aim < 2); {p['rows']} rows, heap {p['heapMB']:.0f} MB = {p['bytesPerRow']:.0f} bytes a row")
print("page sort 1M: " + ", ".join(f"{k} {v:.0f} ms" for k, v in p['sortMs'].items()) +
      f"; quick filter {p['filterMs']:.0f} ms, cleared {p['filterClearMs']:.0f} ms (aim: 300 ms)")
s = p['scroll']
print(f"page scroll 1M: {s['frames']} frames, max {s['maxMs']:.1f} ms, p95 {s['p95Ms']:.1f} ms (aim: none over 50 ms)")
b = p['burst']
print(f"page burst 1M: {p['burstMade']} files in {p['burstWriteS']:.1f} s; shown {p['burstShown']} of {p['burstExpected']} "
      f"{p['burstSettleMs']} ms after the last; {b['frames']} frames, max {b['maxMs']:.1f} ms, p95 {b['p95Ms']:.1f} ms (aim: none over 100 ms)")
PY
