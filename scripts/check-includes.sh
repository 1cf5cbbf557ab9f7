#!/usr/bin/env bash
# Compiles C++ files of the tree each on its own, with the flags the default configuration
# gives them (GCC, no batches, no sanitizer), as far as the compiler's checks go: no code is
# generated. A build in batches hides a file that uses what it does not include whenever a
# file batched before it includes that; this finds it. A header is compiled as a file that
# includes only that header.
#   bash scripts/check-includes.sh [BUILD_DIR] [--since REVISION | --all | FILE...]
# Without a choice it takes the files changed since the newest commit made twelve hours or
# more before the newest one, which holds a working session's commits, and the files
# changed in the work tree. Every file costs two to ten seconds of a core to parse (the
# JSON library, the test framework and Qt's headers are large), so CI checks the files a
# session changed, not the whole tree; a session of more than twelve hours checks the rest
# of its files with --since.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-includes
if (($#)) && [[ $1 != -* && $1 != *.cpp && $1 != *.h ]]; then
  dir=$1
  shift
fi

files=()
if (($# == 0)) || [[ $1 == --since ]]; then
  if (($#)); then
    base=$2
  else
    newest=$(git log -1 --format=%ct)
    base=$(git rev-list -1 --before="$((newest - 12 * 3600))" HEAD || true)
  fi
  if [[ -n $base ]]; then
    mapfile -t files < <({ git diff --name-only --diff-filter=AMR "$base" HEAD; git diff --name-only --diff-filter=AMR HEAD; } |
      sort -u | grep -E '^(Sources|Tests|Benchmarks|Examples)/.*\.(cpp|h)$' || true)
    echo "check-includes: files changed since ${base:0:12}: ${#files[@]}"
  else
    set -- --all
  fi
fi
if (($#)) && [[ $1 == --all ]]; then
  mapfile -t files < <(git ls-files 'Sources/*.cpp' 'Sources/*.h' 'Tests/*.cpp' 'Tests/*.h' \
    'Benchmarks/*.cpp' 'Benchmarks/*.h' 'Examples/*.cpp' 'Examples/*.h')
  echo "check-includes: every file: ${#files[@]}"
elif (($#)) && [[ $1 != --since ]]; then
  files=("$@")
fi
((${#files[@]})) || exit 0

bash scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DHALVEX_UNITY=OFF \
  -DHALVEX_SANITIZE= -DHALVEX_BENCHMARKS=ON -DHALVEX_FUZZERS=OFF
objects=$(ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*\.cpp\.o\): .*/\1/p')

# The object that compiles the source file $1 (relative to the tree), if any: a target's
# objects lie under the folder of its list, named by their paths below that folder.
object_of() {
  local folder=$1 rest="" found
  while [[ $folder == */* ]]; do
    rest=${folder##*/}${rest:+/$rest}
    folder=${folder%/*}
    found=$(grep -E "^$folder/CMakeFiles/[^/]+\.dir/$rest\.o$" <<<"$objects" | head -n 1 || true)
    if [[ -n $found ]]; then
      echo "$found"
      return
    fi
  done
}
# The compile command of the object $1, without its output and dependency file.
command_of() {
  ninja -C "$dir" -t commands "$1" | tail -n 1 |
    sed -E -e 's/ -MD -MT [^ ]+ -MF [^ ]+//' -e 's/ -o [^ ]+ -c [^ ]+$//' -e 's/^[^ ]*ccache //'
}

# One line per check: the file, and the command that parses it (run in the build folder).
# GCC's collector runs seldom: it would spend a fifth of each run on a heap the run frees at
# its end anyway.
parse_flags="-fsyntax-only --param ggc-min-expand=1000 --param ggc-min-heapsize=2000000"
jobs_file=$(mktemp)
trap 'rm -f "$jobs_file"' EXIT
skipped=()
for file in "${files[@]}"; do
  [[ -f $file ]] || continue
  if [[ $file == *.cpp ]]; then
    object=$(object_of "$file")
    if [[ -z $object ]]; then
      skipped+=("$file")
      continue
    fi
    printf '%s\t%s %s %s\n' "$file" "$(command_of "$object")" "$parse_flags" "$PWD/$file" >>"$jobs_file"
  else
    # A header is parsed with the flags of a source file beside it, or in the nearest
    # folder above it that has one.
    folder=$(dirname "$file")
    object=""
    while [[ -z $object && $folder != . ]]; do
      source=$(git ls-files ":(glob)$folder/*.cpp" | head -n 1)
      [[ -n $source ]] && object=$(object_of "$source")
      folder=$(dirname "$folder")
    done
    if [[ -z $object ]]; then
      skipped+=("$file")
      continue
    fi
    printf '%s\t%s %s -x c++ - <<<%q\n' "$file" "$(command_of "$object")" "$parse_flags" \
      "#include \"$PWD/$file\"" >>"$jobs_file"
  fi
done
((${#skipped[@]} == 0)) || echo "check-includes: not built in this configuration: ${skipped[*]}"

# Runs each check; prints what fails with the compiler's words.
export dir
failures=$(tr '\n' '\0' <"$jobs_file" | xargs -0 -P "$(nproc)" -n 1 bash -c '
  file=${1%%$'"'"'\t'"'"'*}
  command=${1#*$'"'"'\t'"'"'}
  if ! output=$(cd "$dir" && eval "$command" 2>&1); then
    printf "== %s does not compile on its own:\n%s\n" "$file" "$output"
  fi' check)
if [[ -n $failures ]]; then
  printf '%s\n' "$failures"
  exit 1
fi
echo "check-includes: $(wc -l <"$jobs_file") files compile on their own"
