#!/usr/bin/env bash
# Builds the system, starts the simulated laptop on a temporary root with the system's
# tools installed and the root daemon on the same root, reads the laptop through the
# product's layers and talks to the daemon through its client. Then it installs the
# daemon from the application bundle with the bundle's install script and runs the
# application Halvex as the invoking user (SUDO_USER) on the current display, or on a
# virtual one (Xvfb) with a tray (trayer) when there is none, writes pictures of the
# status item, the dashboard and the settings window, and stops everything at the end.
#
#   sudo bash scripts/run.sh [--for SECONDS] [--display :N]
#   bash scripts/run.sh [--for SECONDS] [--display :N]        # as root where there is no sudo
#
# Without --for the application runs until it is quit (its menu's "Quit Halvex").
# With --display the virtual display is started at :N, or at the next free number
# after it when :N is taken; without it, the current display is used when it works.
# Only the programs it runs are built, in build/: unoptimised with line tables, files
# compiled in batches by Ninja, linked with lld, through ccache; without the sanitizers,
# which the tests have and a demonstration needs not. With HALVEX_BUILD=FOLDER it runs
# the programs of a build folder configured already, as it is configured.
#
# The script ends with a non-zero status, saying why, when a step fails: a build, a tool or
# example that fails, the daemon or the application that does not start, ends too early or
# does not end with status 0 after SIGTERM, a second launch that does not hand its link
# over, a picture it names that was not written, or a daemon that refused the application.
# CI runs it with a short --for.
set -eEuo pipefail
cd "$(dirname "$0")/.."
# Names the step that stopped the script. Reported once, by the script's own shell: a
# failure in a command substitution or a pipeline is named by the line that ran it.
on_error() {
  [ "$BASHPID" = "$$" ] || return 0
  echo "run.sh: stopped at line $2, status $1: $3" >&2
}
trap 'on_error $? $LINENO "$BASH_COMMAND"' ERR
fail() {
  echo "run.sh: $*" >&2
  exit 1
}
run_for=""
want_display=""
while [ $# -gt 0 ]; do
  case "$1" in
    --for)
      [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || { echo "--for needs a number of seconds" >&2; exit 2; }
      run_for=$2
      shift 2
      ;;
    --display)
      [ $# -ge 2 ] && [[ "$2" =~ ^:?[0-9]+$ ]] || { echo "--display needs a display number such as :13" >&2; exit 2; }
      want_display=${2#:}
      shift 2
      ;;
    *)
      echo "usage: sudo bash scripts/run.sh [--for SECONDS] [--display :N]" >&2
      exit 2
      ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "run.sh starts the daemon as root: run it with sudo, or as root (su -c 'bash scripts/run.sh')" >&2
  exit 1
fi
bash scripts/deps.sh
build_started=$SECONDS
configure=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1"
           -DHALVEX_UNITY=ON -DHALVEX_SANITIZE= -DHALVEX_BENCHMARKS=OFF -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
if command -v ccache >/dev/null; then
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# What this script runs: the laptop and its stand-ins, the daemon, the examples that
# talk to them, the application with its bundle, and the picture takers.
targets=(halvex-machine halvex-system-profiler halvex-pmset halvex-launchctl halvex-osascript halvex-sw-vers
         halvex-update-service halvex-update-pack
         com.halvex.helper example-HelperCall example-SMCKeys example-Battery example-NativeLimit
         example-ChargeControl example-EngineAtLimit Halvex HalvexBundle example-ScreenGrab example-StatusMenu)
build=${HALVEX_BUILD:-build}
if [ -z "${HALVEX_BUILD:-}" ]; then
  bash scripts/configure.sh build "${configure[@]}"
elif [ ! -f "$build/CMakeCache.txt" ]; then
  fail "HALVEX_BUILD=$build is not a configured build folder"
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
build=$(cd "$build" && pwd)
echo "built in $((SECONDS - build_started)) s"

machine=$build/Sources/Machine/halvex-machine
helper=$build/Sources/HalvexHelper/com.halvex.helper
call=$build/Examples/example-HelperCall
root=$(mktemp -d /tmp/halvex-run-XXXXXX)
chmod 755 "$root"
export HALVEX_ROOT="$root"
machine_pid=""
helper_pid=""
app_pid=""
xvfb_pid=""
trayer_pid=""
# Waits up to $2 seconds for the background job $1 to end and sets ended_status to its
# exit status; returns 1 when it is still running then.
end_within() {
  local pid=$1
  for _ in $(seq $(($2 * 20))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && return 1
  ended_status=0
  wait "$pid" 2>/dev/null || ended_status=$?
}
# Ends a background job: SIGTERM, and SIGKILL when it is still there 10 s later, so that a
# hung program cannot hold the cleanup up.
stop() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    if ! end_within "$pid" 10; then
      echo "run.sh: pid $pid did not end within 10 s of SIGTERM: killed" >&2
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  fi
}
cleanup() {
  stop "$app_pid"
  stop "$trayer_pid"
  stop "$xvfb_pid"
  stop "$helper_pid"
  if [ -f "$root/Library/LaunchDaemons/com.halvex.helper.plist" ]; then
    HALVEX_ROOT="$root" /bin/sh "$build"/Halvex.app/Contents/Resources/uninstall-helper.sh >/dev/null 2>&1 || true
  fi
  stop "$machine_pid"
  rm -rf "$root"
}
trap cleanup EXIT
# Interrupted or terminated, the script still cleans up on its way out.
trap 'exit 130' INT
trap 'exit 143' TERM
# The system files and tools that the platform layer looks for under the root.
mkdir -p "$root/System/Library/PrivateFrameworks/PowerUI.framework" "$root/usr/sbin" "$root/usr/bin" "$root/var/log"
ln -s "$build/Sources/Machine/halvex-system-profiler" "$root/usr/sbin/system_profiler"
ln -s "$build/Sources/Machine/halvex-pmset" "$root/usr/bin/pmset"
ln -s "$build/Sources/Machine/halvex-sw-vers" "$root/usr/bin/sw_vers"
mkdir -p "$root/bin"
ln -s "$build/Sources/Machine/halvex-launchctl" "$root/bin/launchctl"
ln -s "$build/Sources/Machine/halvex-osascript" "$root/usr/bin/osascript"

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
$build/Examples/example-SMCKeys
echo
$build/Examples/example-Battery
echo
$build/Examples/example-NativeLimit status
echo
"$root/usr/bin/pmset" -g
echo
"$call" status
"$call" smc-read bfD0
"$call" smc-write bfD0 46000000
"$call" smc-read bfD0
# Writes outside the daemon's rules: the daemon's own refusal, and nothing else (a dead
# daemon, a lost connection), is the expected outcome.
refused() {
  local refusal=$1 output
  shift
  if output=$("$call" smc-write "$@"); then fail "the daemon took the write $*, which its rules refuse"; fi
  echo "$output"
  case "$output" in
    *"$refusal"*) ;;
    *) fail "the write $* failed, but not by the daemon's refusal (\"$refusal\")" ;;
  esac
}
refused "CHIE accepts one byte from" CHIE 01
refused "key TB0T is not writable" TB0T 00000000

echo
$build/Examples/example-ChargeControl report

echo
# The charge engine holds a limit of 70 for an hour of laptop time (30 s at 120x).
"$machine" charge 62
"$machine" speed 120
$build/Examples/example-EngineAtLimit 70 60
"$machine" speed 1

echo
"$call" smc-write CHIE 08
"$call" sleep-disabled on
"$call" status

echo
echo "stopping the daemon with SIGTERM"
kill -TERM "$helper_pid"
end_within "$helper_pid" 30 || fail "the daemon did not end within 30 s of SIGTERM"
helper_pid=""
echo "daemon exited with status $ended_status"
[ "$ended_status" -eq 0 ] || fail "the daemon exited with status $ended_status after SIGTERM"
"$machine" smc read CHIE
"$root/usr/bin/pmset" -g | grep SleepDisabled
echo
echo "daemon log:"
cat "$root/var/log/halvex-helper.log"

echo
echo "=== the application ==="
bundle="$build/Halvex.app"
app="$bundle/Contents/MacOS/Halvex"
shots="$build/run-screens"
rm -rf "$shots"
mkdir -p "$shots"

# The daemon as a user installs it: the bundle's install script, run as root (the
# command the settings window shows for a manual install), hands it to launchd.
echo "sudo /bin/sh '$bundle/Contents/Resources/install-helper.sh'"
/bin/sh "$bundle/Contents/Resources/install-helper.sh"
wait_for_socket "$root/var/run/com.halvex.helper.sock"
echo "the daemon runs under launchd: $("$root/bin/launchctl" print system/com.halvex.helper | grep -m1 pid || true)"

# The application runs as the user who called sudo, with its settings, data and
# single-instance socket in folders of this run.
user="${SUDO_USER:-root}"
[ -n "$user" ] && id -u "$user" >/dev/null 2>&1 || user=root
# The daemon serves root and the user at the console: that user is logged in there.
# Root alone is "nobody logged in", whom the daemon serves as root.
uid=$(id -u "$user")
"$machine" console-user "$uid" "$(id -g "$user")"
home="$root/home"
mkdir -p "$home/config" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
chown -R "$user" "$home"

# Starts Xvfb at the first free display number from $1 on. Several runs (and other
# programs) share the machine: a number that looks free can be taken a moment later,
# so the server's own lock decides, and a server that could not take it is passed by.
start_xvfb() {
  local n
  for n in $(seq "$1" $(($1 + 40))); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # Access control off: a throwaway display that the user's application must reach.
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -ac >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      if [ -e "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        display=":$n"
        return 0
      fi
      sleep 0.05
    done
    stop "$xvfb_pid"
    xvfb_pid=""
  done
  echo "no free display from :$1 on" >&2
  return 1
}

display="${DISPLAY:-}"
if [ -n "$want_display" ] || [ -z "$display" ] || ! $build/Examples/example-ScreenGrab /dev/null >/dev/null 2>&1; then
  # No display to use, or a virtual one asked for: a virtual one with a tray for the status item.
  start_xvfb "${want_display:-90}"
  DISPLAY="$display" trayer --edge top --align right --widthtype request --height 24 \
    --SetDockType true --expand true --transparent false --tint 0x303030 >/dev/null 2>&1 &
  trayer_pid=$!
  sleep 1
  kill -0 "$trayer_pid" 2>/dev/null || fail "the tray (trayer) on $display ended as it started"
  echo "virtual display $display with a tray"
fi

# Runs a program as the user; with "exec" first, in place of the calling (sub)shell,
# so that a background job's pid is the program's own.
as_user() {
  local run=()
  if [ "$1" = exec ]; then
    run=(exec)
    shift
  fi
  local env=(HALVEX_ROOT="$root" DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/config"
             XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" HX_SKIP_MOVE=1
             QT_QPA_PLATFORM=xcb PATH="/usr/bin:/bin")
  if [ "$user" = root ]; then
    "${run[@]}" env "${env[@]}" "$@"
  else
    # setpriv runs the program in its own process (no parent in between), so signals reach it.
    "${run[@]}" setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- env "${env[@]}" "$@"
  fi
}
mkdir -p "$root/grab"
chmod 700 "$root/grab"
# Names a picture once it is there: every picture the script names must exist.
picture() {
  [ -s "$1" ] || fail "the picture $1 was not written"
  echo "  $1"
}
grab() {
  local name=$1 status=0
  shift
  DISPLAY="$display" XDG_RUNTIME_DIR="$root/grab" $build/Examples/example-ScreenGrab "$shots/$name.png" "$@" \
    >/dev/null || status=$?
  [ "$status" -eq 0 ] || fail "no picture $shots/$name.png: example-ScreenGrab exited with status $status"
  picture "$shots/$name.png"
}
# The tray's corner of the screen, enlarged: the status item.
grab_tray() {
  local width
  width=$(DISPLAY="$display" xdpyinfo 2>/dev/null | awk '/dimensions:/ && !w { split($2, d, "x"); w = d[1] } END { print w }' || true)
  width=${width:-1280}
  grab "$1" $((width - 160)) 0 160 28 4
}

# --- The update service: a build one higher than this one, offered over HTTPS on the
# loopback address, signed with a key made for this run, which the bundle is rebuilt to
# trust. The certificate authority is this run's too, in the bundle under the root.
updates="$root/updates"
mkdir -p "$updates/archives" "$updates/stage" "$root/etc/ssl/certs"
chmod 700 "$updates"
pack=$build/Sources/UpdateService/halvex-update-pack
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -keyout "$updates/authority.key" -out "$updates/authority.crt" -subj "/CN=Halvex run authority" 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -keyout "$updates/server.key" -out "$updates/server.crt" -subj "/CN=127.0.0.1" \
  -CA "$updates/authority.crt" -CAkey "$updates/authority.key" \
  -addext subjectAltName=IP:127.0.0.1 -addext basicConstraints=critical,CA:FALSE 2>/dev/null
install -m 644 "$updates/authority.crt" "$root/etc/ssl/certs/ca-certificates.crt"
update_key=$("$pack" keygen "$updates/signing.key")
$build/Sources/UpdateService/halvex-update-service --cert "$updates/server.crt" --key "$updates/server.key" \
  --port 0 --port-file "$updates/port" --status 200 --info "$updates/latest.json" \
  --archives "$updates/archives" >/dev/null &
update_service_pid=$!
trap 'stop "$update_service_pid"; cleanup
      cmake -S . -B "$build" -DHALVEX_UPDATE_PUBLIC_KEY= -DHALVEX_UPDATE_SERVER_URL=https://127.0.0.1:8443 >/dev/null' EXIT
for _ in $(seq 100); do [ -s "$updates/port" ] && break; sleep 0.05; done
[ -s "$updates/port" ] || fail "the update service did not start (no port in $updates/port)"
update_url="https://127.0.0.1:$(cat "$updates/port")"
cmake -S . -B "$build" -DHALVEX_UPDATE_PUBLIC_KEY="$update_key" -DHALVEX_UPDATE_SERVER_URL="$update_url" >/dev/null
cmake --build "$build" --target HalvexBundle >/dev/null
build_number=$(sed -n 's/.*"CFBundleVersion": *"\([0-9]*\)".*/\1/p' "$bundle/Contents/Info.json")
version=$(sed -n 's/.*"CFBundleShortVersionString": *"\([^"]*\)".*/\1/p' "$bundle/Contents/Info.json")
offered=$((build_number + 1))
# A user reads the version, not the build number: the offer names a higher one (1.3.8 → 1.3.9).
offered_version=$(awk -F. -v OFS=. '{ $NF = $NF + 1; print }' <<<"$version")
cp -a "$bundle" "$updates/stage/Halvex.app"
sed -i -e "s/\"CFBundleVersion\": *\"[0-9]*\"/\"CFBundleVersion\": \"$offered\"/" \
  -e "s/\"CFBundleShortVersionString\": *\"[^\"]*\"/\"CFBundleShortVersionString\": \"$offered_version\"/" \
  "$updates/stage/Halvex.app/Contents/Info.json"
"$pack" pack "$updates/stage/Halvex.app" "$updates/archives/Halvex-$offered.zip"
"$pack" describe "$updates/signing.key" "$updates/archives/Halvex-$offered.zip" "$offered_version" "$offered" \
  "$update_url/archives/Halvex-$offered.zip" "A build of this run, one higher." >"$updates/latest.json"
echo "the update service at $update_url offers $offered_version build $offered" \
  "(this bundle is $version build $build_number)"
# --- end of the update service

# A battery a little under the limit the application will be asked for, on a laptop
# whose hour passes in a minute; set just before the application starts, so that the
# battery has not passed the limit before it does.
"$machine" plug
"$machine" charge 64
"$machine" speed 60

as_user exec "$app" &
app_pid=$!
echo "Halvex runs as $user (pid $app_pid)"
# Fails when the application has ended; $1 says when.
check_running() {
  kill -0 "$app_pid" 2>/dev/null && return 0
  ended_status=0
  wait "$app_pid" 2>/dev/null || ended_status=$?
  app_pid=""
  fail "Halvex ended with status $ended_status $1"
}
# It has started once it listens on its single-instance socket, where later launches hand
# their links over.
app_socket="$home/runtime/com.halvex.app.sock"
for _ in $(seq 600); do
  [ -S "$app_socket" ] && break
  check_running "as it started"
  sleep 0.05
done
[ -S "$app_socket" ] || fail "Halvex did not listen on $app_socket within 30 s of its start"
sleep 3
check_running "before its first pictures"
echo "pictures:"
grab 1-screen
grab_tray 1-status-item
# A second launch hands its link to the running copy and exits 0. It is bounded: one that
# found no copy to hand it to would run on as the first.
hand_over() {
  echo "second launch: Halvex $1"
  check_running "before the second launch with $1"
  local status=0
  as_user timeout -k 5 30 "$app" "$1" || status=$?
  [ "$status" -ne 124 ] || fail "the second launch with $1 did not hand it over: still running after 30 s"
  [ "$status" -eq 0 ] || fail "the second launch with $1 exited with status $status"
  echo "  it handed the link over and exited 0"
}
hand_over halvex://limit/70
hand_over halvex://open
sleep 1.5
grab 2-dashboard
hand_over halvex://settings/heat
sleep 1.5
grab 3-settings-heat
menus=$(XDG_RUNTIME_DIR="$root/grab" $build/Examples/example-StatusMenu "$shots") ||
  fail "no pictures of the menu: example-StatusMenu exited with status $?"
[ -n "$menus" ] || fail "example-StatusMenu named no picture of the menu"
while IFS= read -r menu; do picture "$menu"; done <<<"$menus"

if [ -n "$run_for" ]; then
  echo "running for $run_for s"
  for _ in $(seq "$run_for"); do
    check_running "before the end of the $run_for s it was to run"
    sleep 1
  done
  check_running "before the end of the $run_for s it was to run"
  grab 4-after-run
  grab_tray 4-status-item-after-run
  echo "ending the application with SIGTERM"
  kill -TERM "$app_pid" 2>/dev/null || true
  end_within "$app_pid" 30 || fail "Halvex did not end within 30 s of SIGTERM"
else
  ended_status=0
  wait "$app_pid" || ended_status=$?
fi
app_pid=""
echo "Halvex exited with status $ended_status"
[ "$ended_status" -eq 0 ] || fail "Halvex exited with status $ended_status${run_for:+ after SIGTERM}"
"$machine" status
echo "bfD0 (charge limit): $("$machine" smc read bfD0)"
echo "CHIE (adapter cut): $("$machine" smc read CHIE)"
"$root/usr/bin/pmset" -g | grep SleepDisabled || true
echo "history: $(ls "$home/data/halvex/" 2>/dev/null | tr '\n' ' ')"
refusals=$(grep -c "rejected connection from uid $uid\$" "$root/var/log/halvex-helper.log" || true)
[ "$refusals" -eq 0 ] || fail "the daemon refused $refusals of the application's connections (it runs as $user)"
echo "pictures are in $shots"
