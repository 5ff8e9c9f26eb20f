#!/bin/sh
# Makes the given text the only source of host names in this mount namespace: writes it as a
# hosts file, and an nsswitch.conf of "hosts: files" (which keeps out DNS and the services that
# answer for any host name, such as myhostname), and binds both over the ones in /etc. Only for
# a private mount namespace, ownhost.sh's or that of a test which entered one of its own: the
# binds last as long as the namespace. Either both files are bound or, with a message and a
# non-zero status, neither.
# Usage: bindhosts.sh <hosts file text>
set -eu
fail() {
    echo "bindhosts.sh: $*" >&2
    exit 1
}
[ $# -eq 1 ] || fail "usage: bindhosts.sh <hosts file text>"
dir=$(mktemp -d) || fail "cannot make a temporary directory (TMPDIR=${TMPDIR-})"
# The bound files outlive their names.
trap 'rm -rf "$dir"' EXIT
printf '%s\n' "$1" > "$dir/hosts" && printf 'hosts: files\n' > "$dir/nsswitch.conf" ||
    fail "cannot write the files in $dir"
mount --bind "$dir/hosts" /etc/hosts || fail "cannot bind a hosts file over /etc/hosts"
if ! mount --bind "$dir/nsswitch.conf" /etc/nsswitch.conf; then
    umount /etc/hosts
    fail "cannot bind an nsswitch.conf over /etc/nsswitch.conf"
fi
