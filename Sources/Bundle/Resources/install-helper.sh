#!/bin/sh
# Installs the daemon shipped inside this application as the system's launch daemon
# com.halvex.helper and has launchd start it. Run as root by /bin/sh with no
# arguments; running it again over an installation repairs or upgrades it.
set -eu

fail() {
    printf '%s\n' "$*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "The helper installer must run as root."

label="com.halvex.helper"
# HALVEX_ROOT moves every system path under a test root; unset, it is the real root.
root="${HALVEX_ROOT:-}"
root="${root%/}"
launchctl="$root/bin/launchctl"
tools="$root/Library/PrivilegedHelperTools"
daemons="$root/Library/LaunchDaemons"
helper="$tools/$label"
plist="$daemons/$label.plist"

# This script lives in <bundle>/Contents/Resources; the daemon ships beside it.
resources="$(cd "$(dirname "$0")" && pwd -P)"
contents="$(dirname "$resources")"
bundle="$(dirname "$contents")"

# The bundle belongs to its user, who could make one of its folders a link to a folder
# only root may read, or leave one to a user who could swap it meanwhile. So could the
# folders that hold the bundle: a user who may change one of them could put a bundle of
# their own in place of the one checked here. Every folder from / down to the daemon
# must be a real folder of root's or of the bundle's owner that not anyone may change.
owner_of() {
    stat -c %u -- "$1" 2>/dev/null || stat -f %u -- "$1"
}
mode_of() {
    stat -c %a -- "$1" 2>/dev/null || stat -f %Lp -- "$1"
}
bundle_owner="$(owner_of "$bundle")" || fail "Could not read the owner of $bundle."

# The walk goes into each folder in turn and checks the folder it is in ("."), so that
# the daemon is read through the very folders checked: moving one of them away by name
# afterwards changes nothing that is read.
unset CDPATH
walked=""
# $1: the path walked so far; $2: whether the folder is inside the bundle.
check_here() {
    here_owner="$(owner_of .)" || fail "Could not read the owner of ${1:-/}."
    here_mode="$(mode_of .)" || fail "Could not read the permissions of ${1:-/}."
    if [ "$2" = inside ]; then
        where="The app's folder $1"
        remedy="Download Halvex again."
    else
        where="The folder ${1:-/} that holds Halvex"
        remedy="Move Halvex to the Applications folder and install again."
    fi
    if [ "$here_owner" != 0 ] && [ "$here_owner" != "$bundle_owner" ]; then
        fail "$where belongs to another user (uid $here_owner). $remedy"
    fi
    # Written by anyone and not sticky: anyone may rename or replace what it holds.
    if [ $((0$here_mode & 01002)) -eq 2 ]; then
        fail "$where can be changed by any user. $remedy"
    fi
}
cd / || fail "Could not open /."
check_here "" outside
place=outside
daemon_folder="$bundle/Contents/Library/PrivilegedHelperTools"
set -f
saved_ifs="$IFS"
IFS=/
# shellcheck disable=SC2086 # split on "/" alone, without globbing
set -- $daemon_folder
IFS="$saved_ifs"
set +f
for part in "$@"; do
    [ -n "$part" ] || continue
    walked="$walked/$part"
    [ "$walked" = "$bundle" ] && place=inside
    if [ -h "./$part" ]; then
        if [ "$place" = inside ]; then
            fail "The app's folder $walked is a link. Download Halvex again."
        fi
        fail "The folder $walked that holds Halvex is a link. Move Halvex to the Applications folder and install again."
    fi
    [ -d "./$part" ] || fail "The app's copy of the helper is missing. Download Halvex again."
    cd -P -- "./$part" || fail "Could not open $walked."
    # A folder swapped for a link after the look above leads elsewhere.
    [ "$(pwd -P)" = "$walked" ] || fail "The app at $bundle changed while it was being installed. Install again."
    check_here "$walked" "$place"
    if [ "$walked" = "$bundle" ]; then
        [ "$here_owner" = "$bundle_owner" ] ||
            fail "The app at $bundle changed while it was being installed. Install again."
        bundle_group="$(stat -c %g . 2>/dev/null || stat -f %g .)" || fail "Could not read the group of $bundle."
    fi
done
# From here on the daemon is read relative to the folder the walk ended in.
[ -f "./$label" ] || fail "The app's copy of the helper is missing. Download Halvex again."

mkdir -p "$tools" "$daemons"
helper_tmp=""
plist_tmp=""
cleanup() {
    if [ -n "$helper_tmp" ]; then rm -f "$helper_tmp"; fi
    if [ -n "$plist_tmp" ]; then rm -f "$plist_tmp"; fi
}
trap cleanup EXIT

# Both files are made complete under temporary names in their own folders first, so
# that a failure leaves the installed files as they were.
helper_tmp="$(mktemp "$tools/.$label.XXXXXX")"
# The bundle belongs to the user: the daemon is copied without following a link (which
# could point at a file only root may read) and without waiting on a FIFO, from the one
# file opened in the folder the checks ended in. It is read with the rights of the
# bundle's owner, so that a file of root's they link into their bundle gives nothing they
# could not read themselves.
as_owner=""
if [ "$bundle_owner" != 0 ] && command -v setpriv >/dev/null 2>&1; then
    as_owner="setpriv --reuid=$bundle_owner --regid=$bundle_group --clear-groups"
fi
$as_owner dd if="./$label" bs=65536 iflag=nofollow,nonblock status=none 2>/dev/null >"$helper_tmp" ||
    fail "Could not copy the helper."
{ [ -f "$helper_tmp" ] && [ ! -h "$helper_tmp" ] && [ -s "$helper_tmp" ]; } ||
    fail "Could not copy the helper."
chown 0:0 "$helper_tmp"
chmod 0755 "$helper_tmp"

plist_tmp="$(mktemp "$daemons/.$label.plist.XXXXXX")"
cat >"$plist_tmp" <<PLIST || fail "Could not write the helper's launchd job."
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>Label</key>
	<string>$label</string>
	<key>Program</key>
	<string>/Library/PrivilegedHelperTools/$label</string>
	<key>RunAtLoad</key>
	<true/>
	<key>KeepAlive</key>
	<true/>
</dict>
</plist>
PLIST
chown 0:0 "$plist_tmp"
chmod 0644 "$plist_tmp"

mv -f "$helper_tmp" "$helper"
helper_tmp=""
mv -f "$plist_tmp" "$plist"
plist_tmp=""

# A running older daemon keeps its old file open; stop it, then start the new one.
"$launchctl" bootout "system/$label" >/dev/null 2>&1 || true
"$launchctl" bootstrap system "$plist" >/dev/null || fail "launchd could not start the helper."
