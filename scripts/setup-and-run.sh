#!/usr/bin/env bash
# Installs what is needed, builds, and starts the local tool on its simulated devices.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
bash scripts/build.sh build plain
if [ -x build/localtool/window/VEKLocalConfigurationTool ]; then
    exec build/localtool/window/VEKLocalConfigurationTool
fi
