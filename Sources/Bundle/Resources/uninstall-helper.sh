#!/bin/sh
# Stops the launch daemon com.halvex.helper and removes its executable and job file.
# Run as root by /bin/sh with no arguments.
set -eu

fail() {
    printf '%s\n' "$*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "The helper uninstaller must run as root."

label="com.halvex.helper"
# HALVEX_ROOT moves every system path under a test root; unset, it is the real root.
root="${HALVEX_ROOT:-}"
root="${root%/}"
launchctl="$root/bin/launchctl"

# Not loaded is fine: the files go either way.
"$launchctl" bootout "system/$label" >/dev/null 2>&1 || true
rm -f "$root/Library/LaunchDaemons/$label.plist" || fail "Could not remove the helper's launchd job."
rm -f "$root/Library/PrivilegedHelperTools/$label" || fail "Could not remove the helper."
