#!/usr/bin/env bash
# Runs the ASan/UBSan suite (built by scripts/test.sh in build-asan) on a busy machine:
# eight busy loops at normal priority share the cores with `ctest -j<cores>`, and the
# whole suite, or the tests whose names match REGEX, runs RUNS times in a row (default 3).
# With CPUS (a list for taskset, such as 0,1) the loops and the tests are pinned to those
# cores alone. BUILD (build-asan by default; build-tsan for the ThreadSanitizer build) picks
# the build whose tests run. Every run is made; the end says how many passed.
#   [BUILD=build-tsan] bash scripts/test-busy.sh [RUNS] [REGEX] [CPUS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
only=()
[ -z "${2:-}" ] || only=(-R "$2")
pin=()
cores=$(nproc)
if [ -n "${3:-}" ]; then
  pin=(taskset -c "$3")
  cores=$("${pin[@]}" nproc)
fi
build=${BUILD:-build-asan}
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "$build is not built: run scripts/test.sh first" >&2
  exit 1
fi
loops=()
stop_loops() { [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true; }
trap stop_loops EXIT
for _ in 1 2 3 4 5 6 7 8; do
  "${pin[@]}" bash -c 'while :; do :; done' &
  loops+=($!)
done
passed=0
for run in $(seq 1 "$runs"); do
  started=$SECONDS
  echo "== run $run of $runs, with eight busy loops (load $(cut -d' ' -f1-3 /proc/loadavg))"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1 \
    "${pin[@]}" ctest --test-dir "$build" --output-on-failure -j"$cores" "${only[@]}"; then
    passed=$((passed + 1))
    echo "== run $run passed in $((SECONDS - started)) s"
  else
    echo "== run $run FAILED after $((SECONDS - started)) s"
  fi
done
echo "== $passed of $runs runs passed"
((passed == runs))
