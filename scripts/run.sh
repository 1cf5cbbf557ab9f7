#!/usr/bin/env bash
# Builds the system, starts the simulated laptop on a temporary root with the system's
# tools installed, reads its battery, its charging keys and its native charge limit
# through the product's layers, and stops the laptop again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

machine=build/Sources/Machine/halvex-machine
root=$(mktemp -d /tmp/halvex-run-XXXXXX)
chmod 755 "$root"
export HALVEX_ROOT="$root"
machine_pid=""
cleanup() {
  if [ -n "$machine_pid" ]; then
    kill "$machine_pid" 2>/dev/null || true
    wait "$machine_pid" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
# The system files and tools that the platform layer looks for under the root.
mkdir -p "$root/System/Library/PrivateFrameworks/PowerUI.framework" "$root/usr/sbin" "$root/usr/bin"
ln -s "$PWD/build/Sources/Machine/halvex-system-profiler" "$root/usr/sbin/system_profiler"
ln -s "$PWD/build/Sources/Machine/halvex-pmset" "$root/usr/bin/pmset"

"$machine" serve --model firmware &
machine_pid=$!
for _ in $(seq 100); do
  [ -S "$root/var/run/halvex-machine.sock" ] && break
  sleep 0.05
done

echo
"$machine" status
echo
build/Examples/example-SMCKeys
echo
build/Examples/example-Battery
echo
build/Examples/example-NativeLimit status
echo
"$root/usr/bin/pmset" -g
echo
build/Examples/example-ChargeControl report
