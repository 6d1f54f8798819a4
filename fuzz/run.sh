#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on its
# seed corpus. Usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET…]
# Not part of ./test.sh; new inputs found go to build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(listing rtf office_xml text_decode)
command -v clang++ >/dev/null || { echo "fuzzing needs clang++"; exit 1; }
out=build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
common=(core/archive/listing.cpp core/preview/markup_text.cpp core/preview/rtf_text.cpp
        core/preview/encodings.cpp core/text/utf8.cpp)
for t in "${targets[@]}"; do
  echo "== $t"
  clang++ "${flags[@]}" "fuzz/${t}_fuzz.cpp" "${common[@]}" $(pkg-config --cflags --libs icu-uc) -o "$out/$t"
  mkdir -p "$out/corpus/$t"
  "$out/$t" -max_total_time="$seconds" -max_len=65536 "$out/corpus/$t" "fuzz/corpus/$t"
done
