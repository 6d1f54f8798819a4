#!/usr/bin/env bash
# Installs what is missing, builds and starts Tessel on the home folder.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh >/dev/null
home_json=$(printf '%s' "$HOME" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g')
echo "Tessel $(build/tessel --version | cut -d' ' -f2): the home folder, listed through the command service."
echo "(The desktop window is the next part to be built.)"
build/tessel call list_dir "{\"path\":\"$home_json\",\"hidden\":false}"
