#!/usr/bin/env bash
# Builds the benchmarks optimised (in build-rel) and runs the screen benchmarks on a private
# X server with a tray: the launch and idle cost, every screen of the dashboard and the
# settings window, and the energy screen with eight busy processes listed. The figures are
# the ones of the README's performance table. As root, also the daemon's answers and the
# application's quit under a connect flood. Other benchmarks are in build-rel/Benchmarks.
#   bash scripts/bench.sh [seconds per phase, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
bash scripts/deps.sh
configure=(-DCMAKE_BUILD_TYPE=Release -DHALVEX_UNITY=ON -DHALVEX_SANITIZE= -DHALVEX_BENCHMARKS=ON
           -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
if command -v ccache >/dev/null; then
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
bash scripts/configure.sh build-rel "${configure[@]}"
# Every benchmark is built optimised here (CI compiles them all too, unoptimised, in the
# ASan build of scripts/test.sh, and runs none), then the three of the table run.
benchmarks=()
for source in Benchmarks/*.cpp; do
  benchmarks+=("bench-$(basename "$source" .cpp)")
done
cmake --build build-rel -j"$(nproc)" --target "${benchmarks[@]}"
screens=(bench-AppStartIdle bench-AppScreensCpu bench-EnergyScreenCpu)
# Each runs whatever the one before found; a missed goal fails the whole run at the end.
failed=()
for bench in "${screens[@]}"; do
  "build-rel/Benchmarks/$bench" "$seconds" || failed+=("$bench")
done
# The daemon's answers to root and the console user and the application's quit, each under
# another user's connect flood, print their figures beside their goals (1 s, 2 s) and fail
# only when they cannot run; they act as other users, so only root runs them.
if [ "$(id -u)" -eq 0 ]; then
  for bench in bench-FloodAnswers bench-QuitUnderLoad; do
    "build-rel/Benchmarks/$bench" || failed+=("$bench")
  done
else
  echo "not root: bench-FloodAnswers and bench-QuitUnderLoad not run"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
