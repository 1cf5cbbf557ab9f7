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
# their own in place of the one checked here. Every folder from / down to the daemon, and
# the daemon itself, must be a real one of root's or of the bundle's owner that no other
# user may change: by its mode, by its group or by its access list.
owner_of() {
    stat -c %u -- "$1" 2>/dev/null || stat -f %u -- "$1"
}
group_of() {
    stat -c %g -- "$1" 2>/dev/null || stat -f %g -- "$1"
}
mode_of() {
    stat -c %a -- "$1" 2>/dev/null || stat -f %Lp -- "$1"
}
bundle_owner="$(owner_of "$bundle")" || fail "Could not read the owner of $bundle."
owner_name="$(getent passwd "$bundle_owner" | cut -d: -f1)" || owner_name=""

# Whether no user but the bundle's owner belongs to group $1: root's group, or one whose
# entry lists no other member and that is no other user's own group.
owner_alone_in() {
    [ "$1" = 0 ] && return 0
    users="$(getent passwd)" || return 1
    getent group "$1" | awk -F: -v me="$owner_name" '{
        n = split($4, members, ",")
        for (i = 1; i <= n; i++) if (members[i] != me) exit 1
    }' || return 1
    printf '%s\n' "$users" | awk -F: -v group="$1" -v me="$bundle_owner" '$4 == group && $3 != me { exit 1 }'
}

# Prints u<uid> and g<gid> for each user and group that may write the entry $1 (whose group
# is $2) besides its owner and everyone: those of its access list, its mask applied.
# Without getfacl a list cannot be read here, and an entry that has one is refused.
writers_of() {
    if command -v getfacl >/dev/null 2>&1; then
        list="$(getfacl -a -n -e -- "$1")" || return 1
        printf '%s\n' "$list" | awk -F: -v group="$2" '
            /^#/ || NF < 3 { next }
            {
                rights = $3
                sub(/[ \t].*/, "", rights)
                if (match($0, /#effective:[rwx-]+/)) rights = substr($0, RSTART + 11, RLENGTH - 11)
                if (rights !~ /w/) next
                if ($1 == "user" && $2 != "") print "u" $2
                if ($1 == "group") print "g" ($2 == "" ? group : $2)
            }'
        return
    fi
    case "$(ls -ld -- "$1")" in
    ??????????+*) return 1 ;;
    esac
    if [ $((0$(mode_of "$1") & 020)) -ne 0 ]; then echo "g$2"; fi
}

# $1: the entry, relative to the folder the walk is in; $2: its path; $3: what it is
# called ("folder" or "file"); $4: whether it is inside the bundle.
check_entry() {
    entry_owner="$(owner_of "$1")" || fail "Could not read the owner of ${2:-/}."
    entry_group="$(group_of "$1")" || fail "Could not read the group of ${2:-/}."
    entry_mode="$(mode_of "$1")" || fail "Could not read the permissions of ${2:-/}."
    if [ "$4" = inside ]; then
        where="The app's $3 $2"
        remedy="Download Halvex again."
    else
        where="The folder ${2:-/} that holds Halvex"
        remedy="Move Halvex to the Applications folder and install again."
    fi
    if [ "$entry_owner" != 0 ] && [ "$entry_owner" != "$bundle_owner" ]; then
        fail "$where belongs to another user (uid $entry_owner). $remedy"
    fi
    # Written by anyone and not a sticky folder: anyone may rename or replace what it
    # holds, or change it. In a sticky one only the owner of an entry may, and every entry
    # on the way is root's or the bundle owner's.
    if [ $((0$entry_mode & 02)) -ne 0 ] && { [ ! -d "$1" ] || [ $((0$entry_mode & 01000)) -eq 0 ]; }; then
        fail "$where can be changed by any user. $remedy"
    fi
    writers="$(writers_of "$1" "$entry_group")" || fail "Could not read who may change ${2:-/}."
    for writer in $writers; do
        id="${writer#?}"
        case "$writer" in
        u*)
            if [ "$id" != 0 ] && [ "$id" != "$bundle_owner" ]; then
                fail "$where can be changed by another user (uid $id). $remedy"
            fi
            ;;
        g*)
            owner_alone_in "$id" || fail "$where can be changed by other users of group $id. $remedy"
            ;;
        esac
    done
}

# The walk goes into each folder in turn and checks the folder it is in ("."), so that
# the daemon is read through the very folders checked: moving one of them away by name
# afterwards changes nothing that is read.
unset CDPATH
walked=""
cd / || fail "Could not open /."
check_entry . "" folder outside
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
    check_entry . "$walked" folder "$place"
    if [ "$walked" = "$bundle" ]; then
        [ "$entry_owner" = "$bundle_owner" ] ||
            fail "The app at $bundle changed while it was being installed. Install again."
        bundle_group="$entry_group"
    fi
done
# From here on the daemon is read relative to the folder the walk ended in.
{ [ ! -h "./$label" ] && [ -f "./$label" ]; } ||
    fail "The app's copy of the helper is missing. Download Halvex again."
# Whoever may write the daemon could change it before it is copied.
check_entry "./$label" "$walked/$label" file inside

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
