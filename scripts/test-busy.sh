#!/usr/bin/env bash
# Runs the ASan/UBSan suite (built by scripts/test.sh in build-asan) on a busy machine:
# eight busy loops at normal priority share the cores with `ctest -j<cores>`, and the
# whole suite, or the tests whose names match REGEX, runs RUNS times in a row (default 3).
# With CPUS (a list for taskset, such as 0,1) the loops and the tests are pinned to those
# cores alone. Stops at the first run that fails.
#   bash scripts/test-busy.sh [RUNS] [REGEX] [CPUS]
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
if [ ! -f build-asan/CTestTestfile.cmake ]; then
  echo "build-asan is not built: run scripts/test.sh first" >&2
  exit 1
fi
loops=()
stop_loops() { [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true; }
trap stop_loops EXIT
for _ in 1 2 3 4 5 6 7 8; do
  "${pin[@]}" bash -c 'while :; do :; done' &
  loops+=($!)
done
for run in $(seq 1 "$runs"); do
  started=$SECONDS
  echo "== run $run of $runs, with eight busy loops (load $(cut -d' ' -f1-3 /proc/loadavg))"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "${pin[@]}" ctest --test-dir build-asan --output-on-failure -j"$cores" "${only[@]}"
  echo "== run $run passed in $((SECONDS - started)) s"
done
