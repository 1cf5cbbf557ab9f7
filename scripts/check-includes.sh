#!/usr/bin/env bash
# Checks that every source file compiles on its own, as the default configuration compiles
# it: the CI builds join files in batches (HALVEX_UNITY), where a file that misses an include
# still compiles when a neighbour in its batch brings the declaration. Each file is parsed
# and checked without generating code (scripts/syntax-only.sh), which costs a fraction of a
# build; nothing is linked (the programs the files' targets wait for are left empty).
#   bash scripts/check-includes.sh [BUILD_DIR]   (default build-alone)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-alone}
bash scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0" \
  -DHALVEX_UNITY=OFF -DHALVEX_BENCHMARKS=ON \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/scripts/syntax-only.sh" \
  "-DCMAKE_CXX_LINKER_LAUNCHER=$PWD/scripts/syntax-only.sh"
# Every object file of the project's own sources; the generated ones (Qt's meta-object code,
# resources) come from tools, not from us.
mapfile -t objects < <(ninja -C "$dir" -t targets all | sed -n 's/^\(.*\.o\): .*/\1/p' |
  grep -v -e '_autogen/' -e '/qrc_' )
echo "checking ${#objects[@]} files on their own"
ninja -C "$dir" -j"$(nproc)" -k 0 "${objects[@]}"
