#!/usr/bin/env bash
# Configures and builds the project, or only the given targets.
# Usage: scripts/build.sh <build-dir> [plain|sanitize] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
kind=${2:-plain}
targets=("${@:3}")
# The plain build is optimised without debug information; the sanitizer build keeps line
# tables for its reports at a lighter optimisation, which also compiles faster.
if [ "$kind" = sanitize ]; then
    opts=(-G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DVEK_SANITIZE=ON)
else
    opts=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
fi
cmake -S . -B "$dir" "${opts[@]}"
cmake --build "$dir" -j"$(nproc)" ${targets[@]+--target "${targets[@]}"}
