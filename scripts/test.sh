#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Each configuration is built once,
# with only the targets its stage needs:
#   1. AddressSanitizer and UndefinedBehaviorSanitizer: every program, test and example, and
#      the benchmarks of answers and quits under a flood; then every test, listing those that
#      skipped themselves; then, for their figures only, those two benchmarks (the others
#      are built and run optimised by scripts/bench.sh; here, on CI's two cores, they would
#      cost a tenth of the build, and each changed file of theirs is compiled on its own by 2);
#   2. each changed file on its own, with the flags the default configuration (no batches)
#      gives it, as far as the compiler's checks go (scripts/check-includes.sh): the builds
#      here compile files in batches, which hides a file that does not include what it uses;
#      then the picture tool of 1 (example-Screens) writes every picture;
#   3. ThreadSanitizer: the hardware controller's tests, whose detection is read from several
#      threads, and the daemon's, whose queues share its state;
#   4. libFuzzer (clang, ASan/UBSan): the daemon's request decoder.
# Stages 2, 3 and 4 (but their tests) run beside the tests of 1, at the lowest priority: the
# tests wait more than they compute, most of all the last ones, which click through a real X
# server one at a time, and a test always gets a core before them.
# The builds are unoptimised (optimising costs about 1.6 times the compile time, which the
# tests, mostly waiting on sockets, processes and queues, never win back) with line tables
# only, for the reports' stack traces. ccache is used when it is installed. Every build
# compiles each target's files in batches (HALVEX_UNITY), which parses the headers of the
# JSON library, the test framework and Qt and generates their templates once a batch instead
# of once a file. Programs are linked with lld, which links the large sanitizer
# programs in a fraction of the default linker's time; the AddressSanitizer programs are
# linked at fixed addresses: a position-independent one spends half its start applying
# millions of relocations to the sanitizer's table of globals, and the suite starts over a
# thousand of them (a process per suite, and the programs the tests start). Ninja builds the
# files of all targets side by side (scripts/configure.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

# Each stage's wall time and the processor time its processes used (the second does not
# depend on how busy a shared machine is).
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu_seconds() {
  times >"$times_file"
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' \
    "$times_file"
}
stage_started=$SECONDS
stage_cpu=0
stage() {
  cpu_seconds >"$times_file.cpu"
  local cpu
  cpu=$(<"$times_file.cpu")
  rm -f "$times_file.cpu"
  echo "== $1 (previous stage: $((SECONDS - stage_started)) s, $((cpu - stage_cpu)) s of processor time)"
  stage_started=$SECONDS
  stage_cpu=$cpu
}

common=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1"
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
if command -v ccache >/dev/null; then
  common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

stage "ASan/UBSan: build"
bash scripts/configure.sh build-asan "${common[@]}" "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -no-pie" \
  -DHALVEX_UNITY=ON -DHALVEX_SANITIZE=address -DHALVEX_BENCHMARKS=ON "-DHALVEX_BENCHMARKS_IN_ALL=FloodAnswers;QuitUnderLoad"
cmake --build build-asan -j"$jobs"
stage "ASan/UBSan: every test; beside them each changed file on its own, the pictures, the TSan and libFuzzer builds"
# Stages 2, 3 and 4 above, at the lowest priority beside the tests: most tests wait rather
# than compute, and a test always gets a core before them.
builds_log=$(mktemp)
pictures=$(mktemp -d)
# Four compilers at most beside the tests: each takes a gigabyte or more.
build_jobs=$((jobs < 4 ? jobs : 4))
tests_began=$SECONDS
# A process group of their own, so that a stop takes every compiler with it. Each says when
# it is done, counted from the tests' start.
set -m
(
  set -e
  done_at() { echo "beside the tests: $1 done $((SECONDS - tests_began)) s after they began"; }
  HALVEX_JOBS=$build_jobs nice -n 19 bash scripts/check-includes.sh
  done_at "each changed file on its own"
  # The picture tool's program, which no test starts: every picture into a scratch folder,
  # headless. It fails here when it stops short of a picture or cannot write one.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
    nice -n 19 build-asan/Examples/example-Screens "$pictures" >/dev/null ||
    { echo "example-Screens failed (status $?)"; exit 1; }
  echo "example-Screens: $(find "$pictures" -name '*.png' | wc -l) pictures"
  done_at "the picture tool"
  nice -n 19 bash scripts/configure.sh build-tsan "${common[@]}" -DHALVEX_UNITY=ON -DHALVEX_SANITIZE=thread \
    -DHALVEX_BENCHMARKS=OFF
  nice -n 19 cmake --build build-tsan -j"$build_jobs" --target HalvexCoreTests HalvexHelperTests
  done_at "the TSan build"
  CC=clang CXX=clang++ nice -n 19 bash scripts/configure.sh build-fuzz "${common[@]}" -DHALVEX_UNITY=ON \
    -DHALVEX_FUZZERS=ON -DHALVEX_SANITIZE=address -DHALVEX_BENCHMARKS=OFF
  nice -n 19 cmake --build build-fuzz -j"$build_jobs" --target fuzz-HelperRequest
  done_at "the libFuzzer build"
) </dev/null >"$builds_log" 2>&1 &
builds=$!
set +m
trap 'kill -- -"$builds" 2>/dev/null || true; rm -rf "$times_file" "$builds_log" "$pictures"' EXIT
# Two tests a core: most tests wait on sockets, processes and simulated time, not on a
# core, and the suite holds on a machine busier than that (scripts/test-busy.sh runs it
# beside eight busy loops). A ctest test is a whole suite, in one process
# (cmake/DiscoverTests.cmake), but for these: the few that measure a busy child's share of a
# core run one at a time (their RESOURCE_LOCK) and judge it beside an unlimited child
# measured over the same window; the tests that click through a real X server run alone.
# Every test that skips itself is listed with its reason (a skip inside a suite's run passes
# unseen otherwise), and one that skipped for what this run has fails the stage.
skips=$PWD/build-asan/skipped-tests.tsv
rm -f "$skips"
tests_status=0
HALVEX_SKIP_REPORT=$skips ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$((jobs * 2))" || tests_status=$?
bash scripts/skipped-tests.sh "$skips" || tests_status=1
((tests_status == 0)) || exit "$tests_status"

stage "Each changed file on its own, the pictures, the TSan and libFuzzer builds: what was left of them after the tests"
if ! wait "$builds"; then
  cat "$builds_log"
  echo "a file that does not compile on its own, the picture tool, or the TSan or libFuzzer build failed" >&2
  exit 1
fi
grep -E '^(check-includes|example-Screens|beside the tests):' "$builds_log"
rm -rf "$pictures"

# How soon the daemon answers root and the console user under another user's connect flood,
# and how soon a quit ends (the daemon answering, stopped, flooded): the figures beside their
# goals (1 s, 2 s), from the benchmarks of this build, a few rounds each. The tests hold the
# outcomes (every probe answered, everything handed back); these figures depend on the machine
# and fail nothing. They act as other users, so only root runs them.
stage "Benchmarks: answers and quits under a flood (figures only)"
if [ "$(id -u)" -eq 0 ]; then
  ASAN_OPTIONS=detect_leaks=0 build-asan/Benchmarks/bench-FloodAnswers 5
  ASAN_OPTIONS=detect_leaks=0 build-asan/Benchmarks/bench-QuitUnderLoad 1
else
  echo "not root: bench-FloodAnswers and bench-QuitUnderLoad not run"
fi

stage "TSan: tests"
skips=$PWD/build-tsan/skipped-tests.tsv
rm -f "$skips"
export HALVEX_SKIP_REPORT=$skips
TSAN_OPTIONS=halt_on_error=1 build-tsan/Tests/HalvexCore/HalvexCoreTests --gtest_filter='HardwareController*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/Tests/HalvexHelper/HalvexHelperTests
unset HALVEX_SKIP_REPORT
bash scripts/skipped-tests.sh "$skips"

# The daemon's request decoder under libFuzzer, for a fixed number of runs from the seed
# corpus; new inputs go to a scratch folder, never into the tree.
stage "libFuzzer: run"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$times_file" "$builds_log"' EXIT
build-fuzz/Tests/Fuzz/fuzz-HelperRequest -runs=100000 -seed=1 -max_len=2048 \
  -dict=Tests/Fuzz/HelperRequest.dict "$scratch" Tests/Fuzz/corpus/HelperRequest
echo "fuzz-HelperRequest: 100000 runs without a finding"
stage "done"
