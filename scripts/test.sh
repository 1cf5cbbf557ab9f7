#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once plainly and once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the hardware
# controller's tests, whose detection is read from several threads, and the daemon's,
# whose queues share its state, under ThreadSanitizer (those programs only, to keep the
# run short); then the daemon's request decoder under libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHALVEX_SANITIZE=address -DHALVEX_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DHALVEX_SANITIZE=thread -DHALVEX_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target HalvexCoreTests HalvexHelperTests
TSAN_OPTIONS=halt_on_error=1 build-tsan/Tests/HalvexCore/HalvexCoreTests --gtest_filter='HardwareController*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/Tests/HalvexHelper/HalvexHelperTests

# The daemon's request decoder under libFuzzer (clang, ASan/UBSan), for a fixed number of
# runs from the seed corpus; new inputs go to a scratch folder, never into the tree.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DHALVEX_FUZZERS=ON \
  -DHALVEX_SANITIZE=address -DHALVEX_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz-HelperRequest
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build-fuzz/Tests/Fuzz/fuzz-HelperRequest -runs=100000 -seed=1 -max_len=2048 \
  -dict=Tests/Fuzz/HelperRequest.dict "$scratch" Tests/Fuzz/corpus/HelperRequest
echo "fuzz-HelperRequest: 100000 runs without a finding"
