# The third-party libraries that Debian packages for Linux only, built for
# Windows from Debian's own source packages (sourced by build.sh). Each goes
# into $win_cache/<name>-<Debian version>/ (include/, lib/, bin/); a folder
# is reused as long as its .built stamp matches the recipe, the compiler and
# the toolchain file, so a warm run builds nothing.

win_triple=x86_64-w64-mingw32

# Runs a build step quietly at the lowest priority; on failure shows the end
# of its log.
win_quiet() {
  local log=$1; shift
  if ! nice -n 19 "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "Failed: $* (log: $log)" >&2
    return 1
  fi
}

win_cmake() {
  local src=$1 build=$2 prefix=$3; shift 3
  local deps
  deps=$(IFS=';'; printf '%s' "${win_prefixes[*]}")
  win_quiet "$build.log" cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$win_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DTESSEL_WIN_DEPS="$deps" "$@"
  win_quiet "$build.log" cmake --build "$build" -j 1
  win_quiet "$build.log" cmake --install "$build"
}

# Debian's zlib source comes without the win32/ makefiles: its CMake
# project, the static library alone.
win_build_zlib() {
  local src=$1 prefix=$2 build=$3
  cp -a "$src" "$build.src"
  win_quiet "$build.log" cmake -S "$build.src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$win_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release
  win_quiet "$build.log" cmake --build "$build" -j 1 --target zlibstatic
  cp "$build/libzlibstatic.a" "$prefix/lib/libz.a"
  cp "$build.src/zlib.h" "$build/zconf.h" "$prefix/include/"
  rm -rf "$build.src"
}

# Only the CRC unit: CRC-32 is what the program takes from ISA-L.
win_build_isal() {
  local src=$1 prefix=$2 build=$3
  cp -a "$src" "$build"
  win_quiet "$build.log" make -C "$build" -j1 -f Makefile.unx arch=mingw units=crc AS=nasm \
    CC=$win_triple-gcc-posix AR=$win_triple-ar lib
  mkdir -p "$prefix/include/isa-l"
  cp "$build"/include/*.h "$prefix/include/isa-l/"
  cp "$build/bin/isa-l.a" "$prefix/lib/libisal.a"
}

# ICU's common library alone, with the stub data library: the character
# properties, case mapping and normalization data that the program uses are
# compiled into the common library itself, so no .dat file ships.
win_build_icu() {
  local src=$1 prefix=$2 build=$3
  win_cmake "$win_here/deps/icu" "$build" "$prefix" -DICU_SOURCE="$src/source"
}

win_build_libzip() {
  local src=$1 prefix=$2 build=$3
  win_cmake "$src" "$build" "$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DBUILD_OSSFUZZ=OFF
}

# bsdtar alone, linked statically: it stands where Windows keeps tar.exe.
# The one configure check that runs a program (whether zlib was built for
# the WINAPI calling convention) gets its answer: ours was not.
win_build_libarchive() {
  local src=$1 prefix=$2 build=$3
  local deps
  deps=$(IFS=';'; printf '%s' "${win_prefixes[*]}")
  win_quiet "$build.log" cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$win_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTESSEL_WIN_DEPS="$deps" \
    -DENABLE_TAR=ON -DENABLE_TAR_SHARED=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
    -DENABLE_UNZIP=OFF -DENABLE_TEST=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=ON \
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF \
    -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF -DENABLE_LZMA=OFF -DENABLE_BZip2=OFF \
    -DENABLE_ICONV=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_PCRE2POSIX=OFF \
    -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_WERROR=OFF -DENABLE_ZLIB=ON \
    -DZLIB_WINAPI_EXITCODE=1 -DZLIB_WINAPI_EXITCODE__TRYRUN_OUTPUT=
  # bsdtar links the static library only; the shared one is never built.
  win_quiet "$build.log" cmake --build "$build" -j 1 --target bsdtar
  cp "$build/bin/bsdtar.exe" "$prefix/bin/"
}

win_build_httplib() {
  local src=$1 prefix=$2 build=$3
  cp "$src/httplib.h" "$prefix/include/"
}

# GoogleTest alone (no GoogleMock), for the Windows test executables.
win_build_googletest() {
  local src=$1 prefix=$2 build=$3
  win_cmake "$src" "$build" "$prefix" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=ON
}

win_build_rapidjson() {
  local src=$1 prefix=$2 build=$3
  cp -a "$src/include/rapidjson" "$prefix/include/"
}

# What a built folder depends on besides its Debian version.
win_recipe_key() {
  {
    declare -f "win_build_$1" win_cmake
    $win_triple-g++-posix -dumpfullversion
    cat "$win_root/cmake/mingw-w64-x86_64.cmake"
    if [ "$1" = icu ]; then cat "$win_here/deps/icu/CMakeLists.txt"; fi
  } | sha256sum | cut -c1-16
}

# win_dep NAME SOURCE_PACKAGE: the library's folder, built when missing or
# stale, from the newest version of the source package that the mirror
# serves; appended to win_prefixes.
win_dep() {
  local name=$1 pkg=$2 versions version prefix key src build
  mapfile -t versions < <(win_source_versions "$pkg")
  if [ ${#versions[@]} -eq 0 ]; then
    echo "The package sources offer no source package $pkg." >&2
    return 1
  fi
  key=$(win_recipe_key "$name")
  for version in "${versions[@]}"; do
    prefix="$win_cache/$name-${version#*:}"
    if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$key" ]; then
      win_prefixes+=("$prefix")
      return 0
    fi
    win_source_unavailable "$pkg" "$version" && continue
    src=$(win_fetch_source "$pkg" "$version") || continue
    echo "Building $name $version for Windows"
    build="$win_cache/build/$name-${version#*:}"
    rm -rf "$prefix" "$build" "$build.log"
    mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin" "$(dirname "$build")"
    "win_build_$name" "$src" "$prefix" "$build"
    rm -rf "$build" "$build.log"
    printf '%s\n' "$key" >"$prefix/.built"
    win_prefixes+=("$prefix")
    return 0
  done
  echo "No version of the source package $pkg could be fetched." >&2
  return 1
}
