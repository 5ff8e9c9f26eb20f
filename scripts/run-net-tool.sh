#!/usr/bin/env bash
# Installs what is needed, builds the network tool and the simulated network encoder
# (netencoder-sim), and starts both in a network namespace of their own: there the tool's
# discovery finds the simulator, and its multicast query reaches no real network. The tool runs
# on the display if there is one (a local X or Wayland socket; a display reached over TCP, as
# with ssh -X, lies outside the namespace), else on a virtual X server (Xvfb). The simulator
# stops when the tool ends. Runs as root, for unshare -n.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --inside ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "$0: run it as root: the network namespace needs unshare -n" >&2
        exit 1
    fi
    bash scripts/install-packages.sh
    bash scripts/build.sh build plain VEKNetConfigurationTool netencoder-sim
    exec unshare -n bash scripts/run-net-tool.sh --inside
fi

# Inside the namespace: the loop-back device up, with the multicast routes on it.
ip link set lo up
ip route add 224.0.0.0/4 dev lo
exec 3< <(exec build/sim/netencoder-sim)
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
read -r ready <&3 || { echo "netencoder-sim did not start" >&2; exit 1; }
echo "$ready"

tool=build/nettool/window/VEKNetConfigurationTool
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$tool"
else
    echo "No display: starting $tool on a virtual X server (Xvfb), where its window cannot be seen;"
    echo "docs/take-screenshots.sh takes screenshots of both windows. Stop it with Ctrl-C."
    xvfb-run -a -s "-screen 0 1280x800x24" "$tool"
fi
