#!/usr/bin/env bash
# Takes the screenshots of both programs' main windows under Xvfb into docs/, as shown in the
# README: the local tool on its simulated devices, and the network tool connected to the
# simulated encoder that its discovery found. Builds what it needs into a build tree (default:
# build; a new one as plainly as scripts/build.sh). Each program takes its own picture once it
# shows what is wanted (screenshothook.cpp), so nothing here waits for a fixed time.
#
# The network tool and the simulator run in a network namespace of their own (unshare -n, as
# root), where the discovery query finds the simulator and reaches no real network.
set -euo pipefail
cd "$(dirname "$0")/.."

shoot() { # program output
    VEK_SHOT_FILE=$2 xvfb-run -a -s '-screen 0 1600x1000x24' "$1"
    echo "wrote $2"
}

if [ "${1:-}" = --inside ]; then
    # Inside the namespace: the loop-back device up with the multicast routes on it, and the
    # simulator ready before the network tool starts its discovery.
    build=$2
    ip link set lo up
    ip route add 224.0.0.0/4 dev lo
    exec 3< <(exec "$build/sim/netencoder-sim")
    sim=$!
    trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
    read -r ready <&3 || { echo "netencoder-sim did not start" >&2; exit 1; }
    echo "$ready"
    shoot "$build/docs/net-tool-screenshot" docs/net-tool.png
    exit
fi

build=${1:-build}
targets=(local-tool-screenshot net-tool-screenshot netencoder-sim)
if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" --target "${targets[@]}"
else
    bash scripts/build.sh "$build" plain "${targets[@]}"
fi
shoot "$build/docs/local-tool-screenshot" docs/local-tool.png
unshare -n bash docs/take-screenshots.sh --inside "$build"
