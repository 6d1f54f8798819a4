# The parity check (sourced by the Windows suite): one generated tree with
# non-ASCII names, listed by the Linux program and by the Windows program
# under Wine (where the tree is Z:\...), must give the same names, sizes and
# kinds, and the checksums of one file the same digests. Prints one line,
# "parity: ok" or what differs; returns non-zero on a difference.
win_parity() {
  local linux_exe=$1 windows_exe=$2 tmp status=0
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-parity.XXXXXX")
  mkdir -p "$tmp/tree/Ordner ü" "$tmp/tree/空のフォルダ"
  printf 'abc' >"$tmp/tree/Grüße 日本.txt"
  : >"$tmp/tree/empty"
  head -c 100000 /dev/urandom >"$tmp/tree/Ordner ü/δεδομένα.bin"
  head -c 70000 /dev/urandom >"$tmp/tree/emoji 😀.bin"
  local file="$tmp/tree/emoji 😀.bin"
  "$linux_exe" call list_dir "{\"path\":\"$tmp/tree\",\"hidden\":true}" >"$tmp/linux-list.json"
  "$linux_exe" call checksums "{\"path\":\"$file\"}" >"$tmp/linux-sums.json"
  local wtree wfile
  wtree="Z:$(printf '%s' "$tmp/tree" | tr '/' '\\')"
  wfile="Z:$(printf '%s' "$file" | tr '/' '\\')"
  (
    export WINEPREFIX="$tmp/prefix" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config"
    export XDG_CACHE_HOME="$tmp/home/.cache" XDG_DATA_HOME="$tmp/home/.local/share"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
    unset DISPLAY WAYLAND_DISPLAY
    mkdir -p "$HOME"
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    nice -n 19 wineboot -i >/dev/null 2>&1
    python3 - "$windows_exe" "$wtree" "$wfile" "$tmp" <<'PY'
import json, subprocess, sys
exe, tree, file, tmp = sys.argv[1:5]
def call(name, args):
    out = subprocess.run(["wine", exe, "call", name, json.dumps(args)], capture_output=True, check=False).stdout
    return out.decode("utf-8").replace("\r", "")
open(tmp + "/windows-list.json", "w", encoding="utf-8").write(call("list_dir", {"path": tree, "hidden": True}))
open(tmp + "/windows-sums.json", "w", encoding="utf-8").write(call("checksums", {"path": file}))
PY
  )
  python3 - "$tmp" <<'PY' || status=1
import json, sys
tmp = sys.argv[1]
def load(name):
    return json.load(open(f"{tmp}/{name}", encoding="utf-8"))
def shape(entries):
    return sorted((e["name"], e["size"], e["is_dir"]) for e in entries)
try:
    linux, windows = shape(load("linux-list.json")), shape(load("windows-list.json"))
    sums_l, sums_w = load("linux-sums.json"), load("windows-sums.json")
except Exception as e:
    print(f"parity: an answer isn't JSON ({e})")
    sys.exit(1)
if linux != windows:
    print(f"parity: the listings differ\n  Linux:   {linux}\n  Windows: {windows}")
    sys.exit(1)
if sums_l != sums_w:
    print(f"parity: the checksums differ\n  Linux:   {sums_l}\n  Windows: {sums_w}")
    sys.exit(1)
print(f"parity: ok ({len(linux)} entries, {len(sums_l)} checksum fields)")
PY
  rm -rf "$tmp"
  return "$status"
}
