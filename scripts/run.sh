#!/usr/bin/env bash
# Builds the system, starts the simulated laptop on a temporary root with the system's
# tools installed and the root daemon on the same root, reads the laptop through the
# product's layers, talks to the daemon through its client, and stops both at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "run.sh starts the daemon as root: run it with sudo" >&2
  exit 1
fi
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

machine=build/Sources/Machine/halvex-machine
helper=build/Sources/HalvexHelper/com.halvex.helper
call=build/Examples/example-HelperCall
root=$(mktemp -d /tmp/halvex-run-XXXXXX)
chmod 755 "$root"
export HALVEX_ROOT="$root"
machine_pid=""
helper_pid=""
stop() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$helper_pid"
  stop "$machine_pid"
  rm -rf "$root"
}
trap cleanup EXIT
# The system files and tools that the platform layer looks for under the root.
mkdir -p "$root/System/Library/PrivateFrameworks/PowerUI.framework" "$root/usr/sbin" "$root/usr/bin" "$root/var/log"
ln -s "$PWD/build/Sources/Machine/halvex-system-profiler" "$root/usr/sbin/system_profiler"
ln -s "$PWD/build/Sources/Machine/halvex-pmset" "$root/usr/bin/pmset"
mkdir -p "$root/bin"
ln -s "$PWD/build/Sources/Machine/halvex-launchctl" "$root/bin/launchctl"
ln -s "$PWD/build/Sources/Machine/halvex-osascript" "$root/usr/bin/osascript"

wait_for_socket() {
  for _ in $(seq 100); do
    [ -S "$1" ] && return 0
    sleep 0.05
  done
  echo "no socket at $1" >&2
  return 1
}

"$machine" serve --model firmware &
machine_pid=$!
wait_for_socket "$root/var/run/halvex-machine.sock"

"$helper" &
helper_pid=$!
wait_for_socket "$root/var/run/com.halvex.helper.sock"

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
"$call" status
"$call" smc-read bfD0
"$call" smc-write bfD0 46000000
"$call" smc-read bfD0
"$call" smc-write CHIE 01 || true
"$call" smc-write TB0T 00000000 || true

echo
build/Examples/example-ChargeControl report

echo
# The charge engine holds a limit of 70 for an hour of laptop time (30 s at 120x).
"$machine" charge 62
"$machine" speed 120
build/Examples/example-EngineAtLimit 70 60
"$machine" speed 1

echo
"$call" smc-write CHIE 08
"$call" sleep-disabled on
"$call" status

echo
echo "stopping the daemon with SIGTERM"
kill -TERM "$helper_pid"
status=0
wait "$helper_pid" || status=$?
helper_pid=""
echo "daemon exited with status $status"
"$machine" smc read CHIE
"$root/usr/bin/pmset" -g | grep SleepDisabled
echo
echo "daemon log:"
cat "$root/var/log/halvex-helper.log"
