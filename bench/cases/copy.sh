# Copying a 1 GiB file and a tree of 20,000 small files, against cp -r on the
# same data in the same run. Tessel runs the whole job (measuring, copying,
# events) through `tessel call queue_job`; its Trash is a private one.
copy_src="$work/copy-src"
if [ ! -f "$copy_src/.complete" ]; then
  rm -rf "$copy_src" && mkdir -p "$copy_src/tree"
  head -c 1073741824 /dev/urandom >"$copy_src/big.bin"
  (cd "$copy_src/tree" && for d in $(seq -w 1 200); do
     mkdir "d$d" && for f in $(seq -w 1 100); do printf 'file %s/%s\n' "$d" "$f" >"d$d/f$f.txt"; done
   done)
  touch "$copy_src/.complete"
fi
copy_dst="$work/copy-dst"
mkdir -p "$work/copy-home"
# Only the Tessel command gets the private home (cases share this shell).
copy_env="env HOME='$work/copy-home' XDG_DATA_HOME='$work/copy-home/share'"
# sync: each run starts with no write-back of the previous one pending.
prep="rm -rf '$copy_dst' && mkdir -p '$copy_dst' && sync"

hyperfine --warmup 1 --runs 3 --prepare "$prep" --export-json "$work/copy-big.json" \
  "$copy_env $bin call queue_job '{\"spec\":{\"kind\":\"copy\",\"sources\":[\"$copy_src/big.bin\"],\"dest\":\"$copy_dst\"}}' >/dev/null" \
  "cp -r '$copy_src/big.bin' '$copy_dst/'" >/dev/null
ratio "copy 1 GiB file" "$work/copy-big.json"

hyperfine --warmup 1 --runs 5 --prepare "$prep" --export-json "$work/copy-tree.json" \
  "$copy_env $bin call queue_job '{\"spec\":{\"kind\":\"copy\",\"sources\":[\"$copy_src/tree\"],\"dest\":\"$copy_dst\"}}' >/dev/null" \
  "cp -r '$copy_src/tree' '$copy_dst/'" >/dev/null
ratio "copy 20,000 small files" "$work/copy-tree.json"
rm -rf "$copy_dst"
