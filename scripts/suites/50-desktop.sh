#!/usr/bin/env bash
# Tessel installed as a desktop program: the Debian package (built, unpacked
# into a throwaway root and checked) and the window as other programs see it
# (one window per session, folders handed over, the file manager service),
# under a private Xvfb and a private session bus.
# Last line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
source ui/scripts/vitest-suite.sh
build="${TESSEL_BUILD_DIR:-build}"
passed=0
failed=0
check() {
  local name="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok    $name"
  else
    failed=$((failed + 1))
    echo "FAIL  $name"
  fi
}

work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
}
trap cleanup EXIT

# --- The package ------------------------------------------------------------
deb="$build/tessel_0.1.0_amd64.deb"
rm -f "$deb"
check "the package is built by cpack" \
  bash -c "cmake --build '$build' --target package >'$work/cpack.log' 2>&1 && test -s '$deb'" ||
  cat "$work/cpack.log"
root="$work/root"
dpkg -x "$deb" "$root" 2>/dev/null
app=com.quorvane.tesselpc
expected="./usr/
./usr/bin/
./usr/bin/tessel
./usr/share/
./usr/share/applications/
./usr/share/applications/$app.desktop
./usr/share/dbus-1/
./usr/share/dbus-1/services/
./usr/share/dbus-1/services/$app.service
./usr/share/dbus-1/services/org.freedesktop.FileManager1.service
./usr/share/icons/
./usr/share/icons/hicolor/
./usr/share/icons/hicolor/scalable/
./usr/share/icons/hicolor/scalable/apps/
./usr/share/icons/hicolor/scalable/apps/$app.svg
./usr/share/metainfo/
./usr/share/metainfo/$app.metainfo.xml"
check "it holds exactly the program, its desktop entry, icon, metainfo and bus services" \
  test "$(dpkg-deb -c "$deb" | awk '{print $6}' | sort)" = "$(sort <<<"$expected")"
check "the unpacked program runs" test "$("$root/usr/bin/tessel" --version)" = "Tessel 0.1.0"
check "the icon is the page's drawing" cmp -s "$root/usr/share/icons/hicolor/scalable/apps/$app.svg" ui/public/favicon.svg
check "the program is stripped" bash -c "! file '$root/usr/bin/tessel' | grep -q 'not stripped'"
field() { dpkg-deb -f "$deb" "$1"; }
check "package name, version and architecture" \
  test "$(field Package) $(field Version) $(field Architecture)" = "tessel 0.1.0 $(dpkg --print-architecture)"
depends=$(field Depends)
echo "Depends: $depends"
# Found by dpkg-shlibdeps: the window's libraries as well as the backend's.
for lib in libc6 libstdc++6 libgtk-3-0 libwebkit2gtk-4.1-0 libglib2.0-0 libicu72 libzip4 libssl3; do
  check "Depends names $lib" grep -qxF "$lib" < <(sed -E 's/ \([^)]*\)//g; s/, /\n/g' <<<"$depends")
done
recommends=$(field Recommends)
for pkg in fonts-noto-cjk fonts-noto-color-emoji; do
  check "Recommends names $pkg" grep -qxF "$pkg" < <(sed -E 's/ \([^)]*\)//g; s/, /\n/g' <<<"$recommends")
done
services="$root/usr/share/dbus-1/services"
for name in org.freedesktop.FileManager1 $app; do
  check "the bus service $name starts the program" \
    test "$(sed -n 's/^Name=//p' "$services/$name.service")|$(sed -n 's/^Exec=//p' "$services/$name.service")" = "$name|/usr/bin/tessel"
done
# Every declared dependency is one this system can satisfy: apt plans the
# installation of the package without installing anything.
check "apt can install the package with its dependencies" \
  bash -c "apt-get install --simulate --no-install-recommends './$deb' 2>&1 | grep -q '^Inst tessel '"

# Installed and purged with dpkg in a throwaway root of its own (its
# dependencies are checked above): the files land in their places, and
# removing the package leaves nothing behind.
admin="$work/dpkg-root"
mkdir -p "$admin/var/lib/dpkg/info" "$admin/var/lib/dpkg/updates"
touch "$admin/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$admin" --force-not-root --force-depends "$@" >>"$work/dpkg.log" 2>&1; }
installs() { dpkg_root -i "$deb" && test -x "$admin/usr/bin/tessel"; }
purges_clean() { dpkg_root -P tessel && test -z "$(find "$admin" -mindepth 1 -path "$admin/var" -prune -o -print)"; }
check "dpkg installs it into a throwaway root" installs
check "dpkg purges it and leaves nothing behind" purges_clean

desktop="$root/usr/share/applications/$app.desktop"
check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
entry() { grep -E "^$1=" "$desktop" | cut -d= -f2-; }
check "the desktop entry's fields" test "$(entry Name)|$(entry GenericName)|$(entry Exec)|$(entry MimeType)|$(entry Categories)|$(entry Icon)" = \
  "Tessel|File Manager|tessel %U|inode/directory;|System;FileTools;FileManager;|$app"
check "appstreamcli validates the metainfo" appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml"
check "the metainfo launches the desktop entry" grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" \
  "$root/usr/share/metainfo/$app.metainfo.xml"

# --- The window, on a private display and session bus -------------------------
# The accessibility bus would start services of its own on the private bus.
export NO_AT_BRIDGE=1
# The private bus starts the unpacked program through the package's own
# service files, as an installed one would be started.
mkdir -p "$work/share/dbus-1/services"
for f in "$services"/*.service; do
  sed "s|^Exec=/usr/bin/tessel|Exec=$root/usr/bin/tessel|" "$f" >"$work/share/dbus-1/services/$(basename "$f")"
done
export XDG_DATA_DIRS="$work/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
scripts/with_xvfb.sh dbus-run-session -- bash -c 'source ui/scripts/vitest-suite.sh; run_vitest vitest.desktop.config.ts' \
  2>&1 | tee "$work/window.log"
counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$work/window.log" | tail -n 1)
if [ -z "$counts" ]; then
  failed=$((failed + 1))
else
  passed=$((passed + ${counts%% passed*}))
  f=${counts#*, }
  failed=$((failed + ${f%% failed}))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
