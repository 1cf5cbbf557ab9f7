#!/usr/bin/env bash
# Configures a build folder with Ninja, which builds the files of several targets side by
# side (make builds target after target and leaves cores idle). A folder configured
# earlier with another generator is configured afresh.
#   bash scripts/configure.sh BUILD_DIR [cmake arguments...]
set -euo pipefail
dir=$1
shift
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -G Ninja -S . -B "$dir" "$@" >/dev/null
