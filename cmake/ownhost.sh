#!/bin/sh
# Runs the test program "$1" under a host name of its own that resolves to 127.0.0.1 and to
# nothing else: private host-name and mount namespaces, with a hosts file of its own as the
# only source of host names (bindhosts.sh). Where no private mount namespace can be made (a
# chroot whose root is no mount point, say), the program runs under this machine's own name,
# and its tests that need the name to resolve skip. Once the namespaces exist, every step must
# succeed: a program under the private name without its hosts entry would skip those tests too.
set -eu
if ! unshare --uts --mount true 2>/dev/null; then
    echo "ownhost.sh: no private mount namespace here; the machine's own host name is used"
    exec "$@"
fi
exec unshare --uts --mount sh -c '
    set -eu
    bindhosts=$1
    shift
    sh "$bindhosts" "127.0.0.1 localhost vek-test-host" ||
        { echo "ownhost.sh: no hosts file of its own; $1 not run" >&2; exit 1; }
    hostname vek-test-host || { echo "ownhost.sh: cannot set the host name" >&2; exit 1; }
    exec "$@"' ownhost.sh "$(dirname "$0")/bindhosts.sh" "$@"
