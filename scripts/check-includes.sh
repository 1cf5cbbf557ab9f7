#!/usr/bin/env bash
# Compiles C++ files of the tree each on its own, with the flags the default configuration
# gives them (GCC, no batches, no sanitizer), as far as the compiler's checks go: no code is
# generated. A build in batches hides a file that uses what it does not include whenever a
# file batched before it includes that; this finds it. A header is compiled as a file that
# includes only that header.
#   bash scripts/check-includes.sh [BUILD_DIR] [--since REVISION | --all | FILE...]
# Without a choice it takes the files changed since the commit that .ci/includes-checked
# names, in commits and in the work tree (new files too): the last commit that landed before
# this work began, which CI passed, as every landed commit did. Each working session sets it
# to the main it started from (README, "Testing"), so the check covers all the session's
# changes however long it took, and those of the sessions merged beside it; a file left
# naming an older commit only makes the check cover more. A name that is not a commit before
# HEAD fails the check: nothing would be covered. Every file costs two to ten seconds of a
# core to parse (the JSON library, the test framework and Qt's headers are large), so CI
# checks the files changed since then, not the whole tree.
# With the changed files it checks the files that include a changed header themselves: a
# header that no longer includes what it passed on breaks them, though nobody touched them.
# A header that only gained lines since then (no line of it removed or changed) passes on all
# it passed on before, and its includers are not taken for it.
# Files that reach the header only through another are not taken: that is most of the tree
# for a header such as the JSON helpers'.
# It runs a check a core at a time, or HALVEX_JOBS at a time where that is set.
# A file that the default configuration does not build (the fuzz target's, built by clang
# alone) is checked in the configuration that builds it; one that none builds fails the
# check.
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
    base=$(sed -n 's/^\([0-9a-f]\{7,40\}\).*/\1/p' .ci/includes-checked 2>/dev/null | head -n 1)
    if [[ -z $base ]]; then
      echo "check-includes: .ci/includes-checked names no commit: set it to the main this work started from" >&2
      exit 1
    fi
  fi
  if ! git merge-base --is-ancestor "$base" HEAD 2>/dev/null; then
    echo "check-includes: $base is not a commit before HEAD: nothing changed since it can be found;" \
      "set .ci/includes-checked to the main this work started from" >&2
    exit 1
  fi
  mapfile -t files < <({ git diff --name-only --diff-filter=AMR "$base" HEAD; git diff --name-only --diff-filter=AMR HEAD
                         git ls-files --others --exclude-standard; } |
    sort -u | grep -E '^(Sources|Tests|Benchmarks|Examples)/.*\.(cpp|h)$' || true)
  echo "check-includes: files changed since $(git rev-parse --short=12 "$base"): ${#files[@]}"
  includers_wanted=1
fi
if (($#)) && [[ $1 == --all ]]; then
  mapfile -t files < <(git ls-files 'Sources/*.cpp' 'Sources/*.h' 'Tests/*.cpp' 'Tests/*.h' \
    'Benchmarks/*.cpp' 'Benchmarks/*.h' 'Examples/*.cpp' 'Examples/*.h')
  echo "check-includes: every file: ${#files[@]}"
elif (($#)) && [[ $1 != --since ]]; then
  files=("$@")
fi
((${#files[@]})) || exit 0

# The files of the tree that include the header $1 (a path from the tree's top) by a name
# that leads to it: from the top, from Sources or Tests (the include folders), or from the
# including file's own folder.
includers_of() {
  local header=$1 name line file included
  name=$(basename "$header")
  git grep -n -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*/)?${name//./\\.}\"" -- \
    'Sources/*.cpp' 'Sources/*.h' 'Tests/*.cpp' 'Tests/*.h' 'Benchmarks/*.cpp' 'Benchmarks/*.h' \
    'Examples/*.cpp' 'Examples/*.h' |
    while IFS= read -r line; do
      file=${line%%:*}
      included=${line#*\"}
      included=${included%%\"*}
      if [[ $included == "$header" || Sources/$included == "$header" || Tests/$included == "$header" ||
            $(dirname "$file")/$included == "$header" ]]; then
        echo "$file"
      fi
    done
}
if [[ -n ${includers_wanted:-} ]]; then
  declare -A chosen=()
  for file in "${files[@]}"; do chosen[$file]=1; done
  added=()
  for file in "${files[@]}"; do
    [[ $file == *.h && -f $file ]] || continue
    removed=$(git diff --numstat "$base" -- "$file" | awk '{ print $2 }')
    [[ -n $removed && $removed == 0 ]] && continue
    while IFS= read -r includer; do
      [[ -n ${chosen[$includer]:-} ]] && continue
      chosen[$includer]=1
      added+=("$includer")
    done < <(includers_of "$file")
  done
  echo "check-includes: files that include a changed header: ${#added[@]}"
  files+=("${added[@]}")
fi

# The configurations, tried in turn for a file the ones before do not build: the default one
# (GCC, no batches, no sanitizer), and the fuzz target's, which needs clang. Each is
# configured only when a file needs it.
configurations=("$dir" "$dir-fuzz")
configure() {
  case $1 in
    "$dir")
      bash scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DHALVEX_UNITY=OFF \
        -DHALVEX_SANITIZE= -DHALVEX_BENCHMARKS=ON -DHALVEX_FUZZERS=OFF
      ;;
    "$dir-fuzz")
      CC=clang CXX=clang++ bash scripts/configure.sh "$dir-fuzz" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
        -DHALVEX_UNITY=OFF -DHALVEX_SANITIZE=address -DHALVEX_BENCHMARKS=OFF -DHALVEX_FUZZERS=ON
      ;;
  esac
}

# The object that compiles the source file $1 (relative to the tree) in the build folder
# $2, if any: a target's objects lie under the folder of its list, named by their paths
# below that folder.
object_of() {
  local folder=$1 rest="" found
  while [[ $folder == */* ]]; do
    rest=${folder##*/}${rest:+/$rest}
    folder=${folder%/*}
    found=$(grep -E "^$folder/CMakeFiles/[^/]+\.dir/$rest\.o$" "$2/.check-includes-objects" | head -n 1 || true)
    if [[ -n $found ]]; then
      echo "$found"
      return
    fi
  done
}
# The compile commands of the objects named on standard input, in the build folder $1, read
# in one call: "object<TAB>command" lines, the commands without their output and dependency
# file and with the flags that make them a syntax check. GCC's collector runs seldom: it
# would spend a fifth of each run on a heap the run frees at its end anyway.
commands_of() {
  local flags="-fsyntax-only"
  if grep -qs 'CMAKE_CXX_COMPILER_ID "GNU"' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
    flags+=" --param ggc-min-expand=1000 --param ggc-min-heapsize=2000000"
  fi
  sort -u | xargs ninja -C "$1" -t commands |
    sed -n -E -e 's/ -MD -MT [^ ]+ -MF [^ ]+//' -e 's/^[^ ]*ccache //' \
      -e "s/^(.*) -o ([^ ]+\.o) -c [^ ]+$/\2\t\1 $flags/p"
}
# The object whose flags parse the file $1 in the build folder $2: its own for a source
# file; for a header, that of a source file beside it, or in the nearest folder above it
# that has one.
parser_of() {
  local file=$1 folder source object=""
  if [[ $file == *.cpp ]]; then
    object_of "$file" "$2"
    return
  fi
  folder=$(dirname "$file")
  while [[ -z $object && $folder != . ]]; do
    while IFS= read -r source; do
      object=$(object_of "$source" "$2")
      [[ -n $object ]] && break
    done < <(git ls-files ":(glob)$folder/*.cpp")
    folder=$(dirname "$folder")
  done
  echo "$object"
}

# One line per check: the file, its build folder, and the command that parses it there.
jobs_file=$(mktemp)
trap 'rm -f "$jobs_file"' EXIT
pending=()
for file in "${files[@]}"; do
  [[ -f $file ]] && pending+=("$file")
done
for configuration in "${configurations[@]}"; do
  ((${#pending[@]})) || break
  configure "$configuration"
  ninja -C "$configuration" -t targets all | sed -n 's/^\([^:]*\.cpp\.o\): .*/\1/p' \
    >"$configuration/.check-includes-objects"
  left=()
  declare -A parser=() command=()
  for file in "${pending[@]}"; do
    object=$(parser_of "$file" "$configuration")
    if [[ -z $object ]]; then
      left+=("$file")
    else
      parser[$file]=$object
    fi
  done
  if ((${#parser[@]})); then
    while IFS=$'\t' read -r object line; do
      command[$object]=$line
    done < <(printf '%s\n' "${parser[@]}" | commands_of "$configuration")
  fi
  for file in "${pending[@]}"; do
    [[ -n ${parser[$file]:-} ]] || continue
    if [[ $file == *.cpp ]]; then
      printf '%s\t%s\t%s %s\n' "$file" "$configuration" "${command[${parser[$file]}]}" "$PWD/$file" >>"$jobs_file"
    else
      printf '%s\t%s\t%s -x c++ - <<<%q\n' "$file" "$configuration" "${command[${parser[$file]}]}" \
        "#include \"$PWD/$file\"" >>"$jobs_file"
    fi
  done
  unset parser command
  pending=("${left[@]}")
done
if ((${#pending[@]})); then
  echo "check-includes: no configuration here builds ${pending[*]}: add it to one, or to this script's list"
  exit 1
fi

# Runs each check; prints what fails with the compiler's words.
failures=$(tr '\n' '\0' <"$jobs_file" | xargs -0 -P "${HALVEX_JOBS:-$(nproc)}" -n 1 bash -c '
  file=${1%%$'"'"'\t'"'"'*}
  rest=${1#*$'"'"'\t'"'"'}
  folder=${rest%%$'"'"'\t'"'"'*}
  command=${rest#*$'"'"'\t'"'"'}
  if ! output=$(cd "$folder" && eval "$command" 2>&1); then
    printf "== %s does not compile on its own:\n%s\n" "$file" "$output"
  fi' check)
if [[ -n $failures ]]; then
  printf '%s\n' "$failures"
  exit 1
fi
echo "check-includes: $(wc -l <"$jobs_file") files compile on their own"
