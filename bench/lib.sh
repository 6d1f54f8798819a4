# Shared by the benchmark cases: $bin (the tessel executable), $work (the data
# folder) and ratio NAME JSON (hyperfine's export: Tessel first, the peer second).
ratio() {
  python3 - "$1" "$2" <<'PY'
import json, sys
name, path = sys.argv[1], sys.argv[2]
r = json.load(open(path))["results"]
t, p = r[0]["mean"], r[1]["mean"]
print(f"{name}: tessel {t*1000:.1f} ms, peer {p*1000:.1f} ms, ratio tessel/peer = {t/p:.2f}")
PY
}
