# The project's own code and the smoke program, cross-compiled (sourced by
# build.sh).

win_configure() {
  local src=$1 build=$2
  local deps
  deps=$(IFS=';'; printf '%s' "${win_prefixes[*]}")
  nice -n 19 cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$win_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_WIN_DEPS="$deps" >/dev/null
}

# Compiles every portable translation unit it can and writes, for each one
# that fails, its first error to build-win/portable-report.txt. Failures
# are expected until the Windows platform layer exists, so they don't fail
# the script.
win_build_portable() {
  local build="$win_out/portable" log="$win_out/portable.log"
  win_configure "$win_here/portable" "$build"
  nice -n 19 cmake --build "$build" -j 1 -- -k 0 >"$log" 2>&1 || true
  win_portable_report "$log" "$build/build.ninja" >"$win_out/portable-report.txt"
  echo "Portable code: $(head -n1 "$win_out/portable-report.txt") ($win_out/portable-report.txt)"
}

# Reads ninja's log: each "FAILED: <object>" block names the translation
# unit; the first "error:" in it is the reason (with the header it came
# from when it is reached through an include). The total counts every
# translation unit of the build, compiled in this run or an earlier one.
win_portable_report() {
  local log=$1 ninja_file=$2 total failed
  total=$(grep -c -E '^build [^:]*\.obj: CXX_COMPILER' "$ninja_file" || true)
  failed=$(grep -c '^FAILED: ' "$log" || true)
  echo "$((total - failed)) of $total translation units compiled, $failed failed"
  awk -v root="$win_root/" '
    function flush() {
      if (unit != "") printf "%s\n    %s\n", unit, (reason != "" ? reason : "(no error line)")
      unit = reason = ""
    }
    /^FAILED: / {
      flush()
      unit = $2
      sub(/^.*\.dir\//, "", unit); sub(/\.obj$/, "", unit)
      if (sub(/^headers\/platform_/, "platform/", unit)) sub(/\.cpp$/, ".h", unit)
      if (index("/" unit, root) == 1) unit = substr("/" unit, length(root) + 1)
      next
    }
    unit != "" && reason == "" && / error: / {
      reason = $0
      gsub(root, "", reason)
    }
    END { flush() }' "$log"
}

# Builds the smoke program and runs it under Wine in a private prefix and
# home below a temporary folder, without a display.
win_build_smoke() {
  local build="$win_out/smoke"
  win_configure "$win_here/smoke" "$build"
  win_quiet "$win_out/smoke.log" cmake --build "$build" -j 1
  win_run_under_wine "$build/tessel_smoke.exe"
}

# The Windows test executables (scripts/windows/tests/).
win_build_tests() {
  local build="$win_out/tests"
  win_configure "$win_here/tests" "$build"
  win_quiet "$win_out/tests.log" cmake --build "$build" -j 1
  echo "Windows tests: $build/tessel_win32_tests.exe"
}

# The Windows program, build-win/tessel.exe; the page comes packed from the
# Linux build (scripts/build.sh), which is made first when it is missing.
win_build_program() {
  local build="$win_out/program"
  if [ ! -f "$win_root/build/page/page_blob.bin" ]; then
    nice -n 10 "$win_root/scripts/build.sh" >/dev/null
  fi
  local deps
  deps=$(IFS=';'; printf '%s' "${win_prefixes[*]}")
  nice -n 19 cmake -S "$win_here/program" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$win_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTESSEL_WIN_DEPS="$deps" \
    -DTESSEL_PAGE_DIR="$win_root/build/page" >/dev/null
  # Two jobs for our own code (the libraries build one at a time), still at
  # the lowest priority.
  win_quiet "$win_out/program.log" cmake --build "$build" -j 2
  cp "$build/tessel.exe" "$win_out/tessel.exe"
  echo "Windows program: $win_out/tessel.exe"
}

# win_run_under_wine EXE [ARG...]: runs EXE under Wine in a private prefix
# and home below a temporary folder, without a display; the prefix's
# servers end with it and the folder is removed.
win_run_under_wine() {
  local exe=$1 tmp status=0 bsdtar
  shift
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-wine.XXXXXX")
  (
    export WINEPREFIX="$tmp/prefix" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config"
    export XDG_CACHE_HOME="$tmp/home/.cache" XDG_DATA_HOME="$tmp/home/.local/share"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
    unset DISPLAY WAYLAND_DISPLAY
    mkdir -p "$HOME"
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    nice -n 19 wineboot -i >/dev/null 2>&1
    # Windows keeps bsdtar as System32\tar.exe; so does the prefix.
    bsdtar=$(ls "$win_cache"/libarchive-*/bin/bsdtar.exe 2>/dev/null | head -n1)
    if [ -n "$bsdtar" ]; then
      cp "$bsdtar" "$WINEPREFIX/drive_c/windows/system32/tar.exe"
      printf 'bsdtar under Wine: %s\n' "$(wine "C:\\windows\\system32\\tar.exe" --version 2>/dev/null | tr -d '\r')"
    fi
    nice -n 19 wine "$exe" "$@"
  ) || status=$?
  rm -rf "$tmp"
  return "$status"
}
