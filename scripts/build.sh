#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh <build-dir> [plain|sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
kind=${2:-plain}
opts=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "$kind" = sanitize ] && opts+=(-DVEK_SANITIZE=ON)
cmake -S . -B "$dir" "${opts[@]}"
cmake --build "$dir" -j"$(nproc)"
