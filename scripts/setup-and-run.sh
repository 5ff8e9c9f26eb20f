#!/usr/bin/env bash
# Installs what is needed, builds the two programs and the simulated network encoder (not the
# test suite), and starts the local tool on its simulated devices.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
bash scripts/build.sh build plain VEKLocalConfigurationTool VEKNetConfigurationTool netencoder-sim
tool=build/localtool/window/VEKLocalConfigurationTool
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$tool"
fi
echo "No display: starting $tool on a virtual X server (Xvfb), where its window cannot be seen;"
echo "docs/take-screenshots.sh takes screenshots of both windows. Stop it with Ctrl-C."
exec xvfb-run -a -s "-screen 0 1280x800x24" "$tool"
