# The page on a folder of 100,000 entries, through both front doors (Chromium
# against `tessel serve`, and the desktop window's bridge under Xvfb through
# WebKitWebDriver): navigation to the first rows drawn, against the backend's
# own list_dir time for the folder, timed between the navigations (aim:
# under 2; medians of 7 navigations and 14 list_dir runs), and frame times while
# scrolling (aim: no frame over 50 ms; in the window, sampled over its first
# frames, which Xvfb draws in software).
list="$work/list-100k"
node ui/e2e/data_maker.mjs flat "$list" 95000 5000
# The window door needs a display of its own.
xvfb=()
command -v Xvfb >/dev/null && xvfb=(scripts/with_xvfb.sh)
PAGE_RUNS="${PAGE_RUNS:-7}" "${xvfb[@]}" node bench/page/page_list.mjs "$bin" "$list" "$work" >"$work/page_list.json"
python3 - "$work/page_list.json" <<'PY'
import json, sys
doors = json.load(open(sys.argv[1]))
for door, label in (("browser", "browser via serve"), ("window", "window via its bridge")):
    p = doors.get(door, {"error": "not run"})
    if "error" in p:
        print(f"page first rows 100k, {label}: not measured ({p['error']})")
        continue
    backend = p["backendMs"]
    print(f"page first rows 100k, {label}: navigation to rows {p['firstRowsMs']:.0f} ms, backend list_dir {backend:.0f} ms, "
          f"ratio = {p['firstRowsMs'] / backend:.2f} (aim < 2); of it the call through the transport "
          f"{p['listDirMs']:.0f} ms, the page's own work (sort, rows, draw) {p['ownMs']:.0f} ms "
          f"= {p['ownMs'] / backend:.2f} x backend")
    print(f"page scroll 100k, {label}: {p['frames']} frames to row {p['lastRowDrawn']}, max {p['frameMaxMs']:.1f} ms, "
          f"p95 {p['frameP95Ms']:.1f} ms, mean {p['frameMeanMs']:.1f} ms (aim: none over 50 ms)")
PY
