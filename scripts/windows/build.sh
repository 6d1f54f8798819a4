#!/usr/bin/env bash
# Builds the Windows pieces with Debian's MinGW-w64:
#  1. installs the packages of scripts/windows/apt.txt;
#  2. builds the third-party libraries that Debian packages for Linux only,
#     from Debian's own source packages, into a cache keyed by their
#     versions (see lib/deps.sh);
#  3. cross-compiles the portable code (base/ and core/) and writes which
#     files don't compile yet, and why, to build-win/portable-report.txt;
#  4. builds the smoke program (build-win/smoke/tessel_smoke.exe) that links
#     every library, and runs it under Wine;
#  5. builds the Windows test executables (build-win/tests/*.exe); the
#     Windows suite (scripts/suites/60-windows.sh) runs them under Wine;
#  6. builds the Windows program, build-win/tessel.exe.
#
# The cache lives outside the checkout ($TESSEL_WIN_DEPS_DIR, else
# $XDG_CACHE_HOME/tessel-win-deps) so that every checkout and every clone on
# the machine shares one build of each library, as they share ccache.
# Every compile runs at the lowest priority, one job at a time.
#
# Options: --no-smoke skips step 4; --no-portable skips step 3; --no-tests
# skips step 5; --no-program skips step 6.
set -euo pipefail
win_here="$(cd "$(dirname "$0")" && pwd)"
win_root="$(cd "$win_here/../.." && pwd)"
win_cache="${TESSEL_WIN_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tessel-win-deps}"
win_out="${TESSEL_WIN_BUILD_DIR:-$win_root/build-win}"
win_sudo=""
[ "$(id -u)" -ne 0 ] && win_sudo="sudo"
win_prefixes=()

portable=1 smoke=1 tests=1 program=1
for arg in "$@"; do
  case "$arg" in
    --no-smoke) smoke=0 ;;
    --no-portable) portable=0 ;;
    --no-tests) tests=0 ;;
    --no-program) program=0 ;;
    *) echo "Unknown option: $arg" >&2; exit 2 ;;
  esac
done

. "$win_here/lib/packages.sh"
. "$win_here/lib/deps.sh"
. "$win_here/lib/project.sh"

win_install_packages
win_enable_sources
mkdir -p "$win_cache" "$win_out"

# zlib first: libzip and bsdtar link it.
win_dep zlib zlib
win_dep isal libisal
win_dep icu icu
win_dep libzip libzip
win_dep libarchive libarchive
win_dep httplib cpp-httplib
win_dep rapidjson rapidjson
win_dep googletest googletest
printf '%s\n' "${win_prefixes[@]}" >"$win_out/deps.txt"
echo "Libraries: ${win_prefixes[*]}"

[ "$portable" -eq 1 ] && win_build_portable
[ "$smoke" -eq 1 ] && win_build_smoke
[ "$tests" -eq 1 ] && win_build_tests
[ "$program" -eq 1 ] && win_build_program
exit 0
