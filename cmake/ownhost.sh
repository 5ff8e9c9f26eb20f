#!/bin/sh
# Runs the test program "$1" under a host name of its own that resolves to 127.0.0.1: private
# host-name and mount namespaces, with a hosts file of its own bound over /etc/hosts. Where no
# private mount namespace can be made (a chroot whose root is no mount point, say), the program
# runs under this machine's own name, and its tests that need the name to resolve skip.
set -eu
if ! unshare --uts --mount true 2>/dev/null; then
    echo "ownhost.sh: no private mount namespace here; the machine's own host name is used"
    exec "$@"
fi
exec unshare --uts --mount sh -c '
    hosts=$(mktemp)
    echo "127.0.0.1 localhost vek-test-host" > "$hosts"
    mount --bind "$hosts" /etc/hosts
    rm "$hosts"
    hostname vek-test-host
    exec "$@"' sh "$@"
