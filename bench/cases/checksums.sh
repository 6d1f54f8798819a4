# MD5, SHA-1, SHA-256, SHA-512 and CRC-32 of a 1 GiB file (in the page
# cache), against rhash computing the same five in one pass.
big="$work/checksums-1g.bin"
if [ ! -f "$big.complete" ]; then
  head -c 1073741824 /dev/urandom >"$big" && touch "$big.complete"
fi
hyperfine --warmup 1 --runs 3 --export-json "$work/checksums.json" \
  "$bin call checksums '{\"path\":\"$big\"}' >/dev/null" \
  "rhash --md5 --sha1 --sha256 --sha512 --crc32 '$big' >/dev/null" >/dev/null
python3 bench/cases/analysis_ratio.py "$work/checksums.json" "checksums 1 GiB" "rhash (five digests)"
