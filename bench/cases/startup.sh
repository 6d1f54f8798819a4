# Start-up: one `tessel call stat` (the executable, the backend, one command
# and its answer), against the aim of 10 ms wall on an idle machine, and the
# libraries the call loads (none of the codec, server or window ones).
hyperfine -N --warmup 5 --runs 50 --export-json "$work/startup.json" \
  "$bin call stat '{\"path\":\"/\"}'" "$bin --version" >/dev/null
python3 - "$work/startup.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
stat, version = r[0], r[1]
print(f"start-up: call stat {stat['mean']*1000:.1f} ms (median {stat['median']*1000:.1f} ms, user {stat['user']*1000:.1f} ms, "
      f"system {stat['system']*1000:.1f} ms; aim < 10 ms), --version {version['mean']*1000:.1f} ms")
PY
loaded=$(LD_DEBUG=files "$bin" call stat '{"path":"/"}' 2>&1 >/dev/null | grep -oE 'file=[^ ]+' | sed 's/file=//' | sort -u | tr '\n' ' ')
echo "start-up: libraries a call loads: $loaded"
