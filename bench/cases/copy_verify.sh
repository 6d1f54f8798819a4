# Verified against unverified copies of the copy case's 1 GiB file and tree
# (the goal: a verified copy takes at most twice as long), and the pause
# latency of a copy in the middle of the 1 GiB file (median and worst of
# 20 tries). Uses the copy case's data; makes it first when missing.
[ -f "$work/copy-src/.complete" ] || . "$(dirname "${BASH_SOURCE[0]}")/copy.sh"
copy_src="$work/copy-src"
copy_dst="$work/verify-dst"
mkdir -p "$work/copy-home"
copy_env="env HOME='$work/copy-home' XDG_DATA_HOME='$work/copy-home/share' XDG_STATE_HOME='$work/copy-home/state'"
prep="rm -rf '$copy_dst' && mkdir -p '$copy_dst' && sync"
job() { echo "$copy_env $bin call queue_job '{\"spec\":{\"kind\":\"copy\",\"sources\":[\"$1\"],\"dest\":\"$copy_dst\"$2}}' >/dev/null"; }

hyperfine --warmup 1 --runs 3 --prepare "$prep" --export-json "$work/verify-big.json" \
  "$(job "$copy_src/big.bin" ',\"verify\":true')" "$(job "$copy_src/big.bin" '')" >/dev/null
ratio "verified copy of 1 GiB file, against unverified" "$work/verify-big.json"

hyperfine --warmup 1 --runs 3 --prepare "$prep" --export-json "$work/verify-tree.json" \
  "$(job "$copy_src/tree" ',\"verify\":true')" "$(job "$copy_src/tree" '')" >/dev/null
ratio "verified copy of 20,000 small files, against unverified" "$work/verify-tree.json"

rm -rf "$copy_dst" && mkdir -p "$copy_dst"
eval "$copy_env python3 '$(dirname "${BASH_SOURCE[0]}")/pause_latency.py' '$bin' '$copy_src/big.bin' '$copy_dst' 20"
rm -rf "$copy_dst"
