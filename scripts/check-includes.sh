#!/usr/bin/env bash
# Checks that every source file compiles on its own, as the default configuration compiles
# it: the CI builds join files in batches (HALVEX_UNITY), where a file that misses an include
# still compiles when a neighbour in its batch brings the declaration. Each file is parsed
# and checked without generating code (scripts/syntax-only.sh), which costs a fraction of a
# build; nothing is linked (the programs the files' targets wait for are left empty).
#   bash scripts/check-includes.sh [BUILD_DIR [BATCHED_BUILD_DIR]]   (default build-alone)
# With BATCHED_BUILD_DIR, a build configured with batches, the files that open a batch there
# are left out: that build compiles them with nothing before them, as on their own.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "${1:-build-alone}"
dir=$(realpath "${1:-build-alone}")
batched=${2:-}
# No file includes Qt's generated meta-object code, and nothing is linked, so it is not
# generated. The compiler's memory is collected less often: a file only parsed takes a few
# hundred megabytes, and collecting it as often as for a build costs a twentieth of the time.
bash scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O0 --param ggc-min-expand=100 --param ggc-min-heapsize=524288" \
  "-DCMAKE_CXX_FLAGS=-I$dir/first-include" \
  -DHALVEX_UNITY=OFF -DHALVEX_BENCHMARKS=ON -DHALVEX_MOC=OFF \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/scripts/syntax-only.sh" \
  "-DCMAKE_CXX_LINKER_LAUNCHER=$PWD/scripts/syntax-only.sh"

# Most test files include the test framework first. Its header is precompiled, for code
# with and without -fPIC, in a folder searched before the system's: the compiler takes a
# precompiled header only where it is the file's first include and was made with the same
# settings, so each file is still checked with exactly what it includes itself. The header
# beside it only hands on to the installed one, and both the precompiled header and that
# one keep the framework a system header, whose own warnings are not the project's.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
precompiled="$dir/first-include/gtest"
mkdir -p "$precompiled/gtest.h.gch"
printf '#pragma GCC system_header\n#include_next <gtest/gtest.h>\n' >"$precompiled/gtest.h"
echo '#include <gtest/gtest.h>' >"$dir/first-include/framework.h"
for position in -fPIE -fPIC; do
  [ -s "$precompiled/gtest.h.gch/$position.gch" ] ||
    "$compiler" -std=c++20 -O0 "$position" -DGTEST_HAS_PTHREAD=1 -x c++-header "$dir/first-include/framework.h" \
      -o "$precompiled/gtest.h.gch/$position.gch"
done

# "TARGET.dir SOURCE" of each file that opens a batch of the batched build.
openers=$(mktemp)
trap 'rm -f "$openers"' EXIT
if [ -n "$batched" ]; then
  find "$batched" -path '*/Unity/unity_*_cxx.cxx' | while read -r unity; do
    target=$(basename "$(dirname "$(dirname "$unity")")")
    first=$(sed -n 's/^#include "\(.*\)"$/\1/p' "$unity" | head -n 1)
    [ -z "$first" ] || echo "$target $first"
  done | sort -u >"$openers"
fi
# Every object file of the project's own sources but those; the generated ones (Qt's
# meta-object code, resources) come from tools, not from us.
mapfile -t objects < <(
  sed -n -e 's/^ *"command": .* -o \([^ ]*\) -c .*$/O \1/p' -e 's/^ *"file": "\(.*\)",\{0,1\}$/F \1/p' \
    "$dir/compile_commands.json" |
  awk -v openers="$openers" '
    BEGIN { while ((getline line < openers) > 0) skip[line] = 1 }
    $1 == "O" { object = $2 }
    $1 == "F" {
      match(object, /[^\/]*\.dir\//)
      target = substr(object, RSTART, RLENGTH - 1)
      if (!((target " " $2) in skip) && object !~ /_autogen\// && object !~ /\/qrc_/) print object
    }')
echo "checking ${#objects[@]} files on their own"
ninja -C "$dir" -j"$(nproc)" -k 0 "${objects[@]}"
