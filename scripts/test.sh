#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole suite twice:
# once plainly and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
export QT_QPA_PLATFORM=offscreen
# Many tests spend their time waiting on simulated devices, so run more than one per core.
jobs=$(( $(nproc) * 2 > 8 ? $(nproc) * 2 : 8 ))

bash scripts/build.sh build plain
ctest --test-dir build --output-on-failure -j"$jobs"

bash scripts/build.sh build-sanitize sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The benchmarks report figures; they are not pass/fail checks.
bash scripts/bench.sh build
