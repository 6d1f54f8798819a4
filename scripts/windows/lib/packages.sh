# Debian packages and source packages for the Windows build (sourced by
# build.sh).

# Installs what scripts/windows/apt.txt lists and is missing.
win_install_packages() {
  local wanted missing=() pkg
  mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$win_here/apt.txt" | sort -u)
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  $win_sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive nice -n 19 $win_sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Prints, as deb822 stanzas of Types: deb-src, the Debian archives that the
# machine's own sources use for binary packages: same mirror, suites,
# components and key. Archives of other vendors are left out.
win_debian_src_stanzas() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in */tessel-win-src.sources) continue ;; esac
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris ~ /\/debian(-security)?\/?( |$)/) {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites
          print "Components: " comps
          if (key != "") print "Signed-By: " key
          print ""
        }
        types = uris = suites = comps = key = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); key = $0 }
      END { flush() }' "$f"
  done
  # One-line sources (sources.list and *.list) become one-line deb-src entries.
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    grep -v '^deb-src' |
    awk '$1 == "deb" && $0 ~ /\/debian(-security)?\/? / { $1 = "deb-src"; print "#one-line " $0 }'
}

# Makes Debian's source packages reachable when no deb-src entry is there
# yet, in a file of its own.
win_enable_sources() {
  if apt-cache showsrc --only-source zlib 2>/dev/null | grep -c '^Version:' >/dev/null; then
    return 0
  fi
  local stanzas lines
  stanzas=$(win_debian_src_stanzas | grep -v '^#one-line ' || true)
  lines=$(win_debian_src_stanzas | sed -n 's/^#one-line //p' || true)
  if [ -z "$stanzas" ] && [ -z "$lines" ]; then
    echo "No Debian archive among this machine's package sources; can't fetch source packages." >&2
    return 1
  fi
  echo "Enabling Debian's source packages (/etc/apt/sources.list.d/tessel-win-src.*)"
  [ -n "$stanzas" ] && printf '%s\n' "$stanzas" | $win_sudo tee /etc/apt/sources.list.d/tessel-win-src.sources >/dev/null
  [ -n "$lines" ] && printf '%s\n' "$lines" | $win_sudo tee /etc/apt/sources.list.d/tessel-win-src.list >/dev/null
  $win_sudo apt-get update -qq
}

# The versions of source package $1 that the sources offer, newest first,
# epoch included.
win_source_versions() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' |
    sort -u | win_sort_versions
}

# Sorts versions (one a line) newest first, in dpkg's order.
win_sort_versions() {
  local v sorted=() i inserted
  while read -r v; do
    inserted=0
    for i in "${!sorted[@]}"; do
      if dpkg --compare-versions "$v" gt "${sorted[$i]}"; then
        sorted=("${sorted[@]:0:$i}" "$v" "${sorted[@]:$i}")
        inserted=1
        break
      fi
    done
    [ "$inserted" -eq 1 ] || sorted+=("$v")
  done
  [ ${#sorted[@]} -eq 0 ] || printf '%s\n' "${sorted[@]}"
}

# A version whose files the mirror did not serve (an index can name a
# version before the mirror has its files) is tried again after a week.
win_source_unavailable() {
  local mark="$win_cache/src/$1-${2#*:}.unavailable"
  [ -f "$mark" ] && [ -n "$(find "$mark" -mtime -7)" ]
}

# Unpacks source package $1 of version $2 (Debian's patches applied) below
# $win_cache/src and prints its folder.
win_fetch_source() {
  local pkg=$1 version=$2 dir="$win_cache/src/$1-${2#*:}"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$dir.tmp"
    mkdir -p "$dir.tmp"
    rm -f "$dir.unavailable"
    if ! (cd "$dir.tmp" && nice -n 19 apt-get source -qq "$pkg=$version" >/dev/null 2>&1); then
      echo "Couldn't fetch the source package $pkg $version; trying an older one." >&2
      rm -rf "$dir.tmp"
      touch "$dir.unavailable"
      return 1
    fi
    local unpacked
    unpacked=$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
    mv "$unpacked" "$dir"
    rm -rf "$dir.tmp"
    touch "$dir/.unpacked"
  fi
  printf '%s\n' "$dir"
}
