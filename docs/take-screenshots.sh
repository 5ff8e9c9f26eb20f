#!/usr/bin/env bash
# Takes the screenshots of both programs' main windows under Xvfb into docs/, as shown in the
# README. Needs a build tree (default: build), xvfb-run and ImageMagick's import and convert.
# The network tool runs in a private network, so that its device scan reaches no real network.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

shoot() { # program output
    xvfb-run -a -s '-screen 0 1600x1000x24' sh -c '
        "$1" & pid=$!
        sleep 4
        import -window root "$2"
        kill "$pid"; wait "$pid" 2>/dev/null || true' sh "$1" "$2"
    # Cut the window out of the black screen around it.
    convert "$2" -trim +repage -strip "$2"
}

shoot "$build/localtool/window/VEKLocalConfigurationTool" docs/local-tool.png
unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec "$@"' sh \
    bash -c "$(declare -f shoot); shoot '$build/nettool/window/VEKNetConfigurationTool' docs/net-tool.png"
