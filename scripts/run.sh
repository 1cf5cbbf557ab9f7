#!/usr/bin/env bash
# Builds and runs the system on the simulated laptop under a temporary root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
echo "Nothing to run yet."
