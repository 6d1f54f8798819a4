# The page in Chromium while a copy of 100,000 small files runs with the jobs
# panel open (progress every 120 ms): frame times (aim: none over 50 ms).
jobs_src="$work/jobs-100k"
if [ ! -f "$jobs_src/.complete" ]; then
  rm -rf "$jobs_src" && mkdir -p "$jobs_src/tree"
  (cd "$jobs_src/tree" && for d in $(seq -w 1 100); do mkdir "d$d" && (cd "d$d" && seq -f 'f-%04g.txt' 1 1000 | xargs touch); done)
  touch "$jobs_src/.complete"
fi
node bench/page/page_jobs.mjs "$bin" "$jobs_src/tree" "$work" >"$work/page_jobs.json"
python3 - "$work/page_jobs.json" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
print(f"page jobs panel, copy of 100k files: {p['events']} job events in {p['jobMs']:.0f} ms, {p['frames']} frames, "
      f"max {p['frameMaxMs']:.1f} ms, p95 {p['frameP95Ms']:.1f} ms, mean {p['frameMeanMs']:.1f} ms (aim: none over 50 ms)")
PY
