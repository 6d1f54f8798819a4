#!/usr/bin/env bash
# The one runner of the libFuzzer targets (fuzz/<target>_fuzz.cpp): builds
# each with clang and runs it for a while on its seed corpus.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET…]   (default: 60, all)
# New inputs found go to build-fuzz/corpus/<target>/. Exit status non-zero
# when a target can't be built or finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(listing rtf office_xml text_decode trash_info wildcard)
command -v clang++ >/dev/null || { echo "fuzzing needs clang++"; exit 1; }
out="${FUZZ_OUT:-build-fuzz}"
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
icu=($(pkg-config --cflags --libs icu-uc))

# The sources each target is built from (instrumented with it) and the
# longest input it is given.
sources_of() {
  case "$1" in
    listing|rtf|office_xml|text_decode)
      echo core/archive/listing.cpp core/preview/markup_text.cpp core/preview/rtf_text.cpp \
           core/preview/encodings.cpp core/text/utf8.cpp ;;
    trash_info) echo platform/posix/trash_info_posix.cpp base/percent.cpp ;;
    wildcard) echo core/wildcard/wildcard.cpp core/text/utf8.cpp ;;
    *) echo "unknown fuzz target $1" >&2; return 1 ;;
  esac
}
max_len_of() {
  case "$1" in
    trash_info) echo 4096 ;;
    *) echo 65536 ;;
  esac
}
# A seed for targets without a stored corpus.
seed() {
  case "$1" in
    trash_info) printf '[Trash Info]\nPath=/a%%20b/c\nDeletionDate=2004-08-31T22:32:08\n' ;;
    wildcard) printf '*.txt;a?c\nabc.txt' ;;
  esac
}

for t in "${targets[@]}"; do
  echo "== $t"
  src=$(sources_of "$t")
  # shellcheck disable=SC2086
  clang++ "${flags[@]}" "fuzz/${t}_fuzz.cpp" $src "${icu[@]}" -o "$out/$t"
  mkdir -p "$out/corpus/$t"
  dirs=("$out/corpus/$t")
  if [ -d "fuzz/corpus/$t" ]; then
    dirs+=("fuzz/corpus/$t")
  elif [ -z "$(ls -A "$out/corpus/$t")" ]; then
    seed "$t" >"$out/corpus/$t/seed"
  fi
  "$out/$t" -max_total_time="$seconds" -max_len="$(max_len_of "$t")" "${dirs[@]}"
done
