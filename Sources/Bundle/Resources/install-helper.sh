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
shipped="$contents/Library/PrivilegedHelperTools/$label"

# The bundle belongs to its user, who could make one of its folders a link to a folder
# only root may read, or leave one to a user who could swap it meanwhile: every folder
# from the bundle down to the daemon must be a real folder of the bundle's owner or root.
owner_of() {
    stat -c %u -- "$1" 2>/dev/null || stat -f %u -- "$1"
}
bundle_owner="$(owner_of "$bundle")" || fail "Could not read the owner of $bundle."
folder="$bundle"
for part in Contents Library PrivilegedHelperTools; do
    folder="$folder/$part"
    if [ -h "$folder" ]; then
        fail "The app's folder $folder is a link. Download Halvex again."
    fi
    [ -d "$folder" ] || fail "The app's copy of the helper is missing. Download Halvex again."
    folder_owner="$(owner_of "$folder")" || fail "Could not read the owner of $folder."
    if [ "$folder_owner" != 0 ] && [ "$folder_owner" != "$bundle_owner" ]; then
        fail "The app's folder $folder belongs to another user (uid $folder_owner). Download Halvex again."
    fi
done
[ -f "$shipped" ] || fail "The app's copy of the helper is missing. Download Halvex again."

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
# file opened, so that nothing can be swapped in between a check and the copy. It is read
# with the rights of the bundle's owner, so that a folder they swap for a link after the
# checks above still gives nothing they could not read themselves.
as_owner=""
if [ "$bundle_owner" != 0 ] && command -v setpriv >/dev/null 2>&1; then
    as_owner="setpriv --reuid=$bundle_owner --regid=$(stat -c %g -- "$bundle") --clear-groups"
fi
$as_owner dd if="$shipped" bs=65536 iflag=nofollow,nonblock status=none 2>/dev/null >"$helper_tmp" ||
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
