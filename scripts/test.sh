#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole suite twice, once plainly and once
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the tests of the threads that are
# not QThreads under ThreadSanitizer; then prints the benchmark reports.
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

# ThreadSanitizer, only for the tests whose threads are not QThreads: Qt's own threading
# gives it false reports. A program registered per function (SPLIT) has tests "<name>:...".
tsan_tests=(tst_com tst_dshow tst_simdevices tst_tsgenerator tst_netencodersim tst_cdestfilter
    tst_kspropertylock tst_udplink)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DVEK_TSAN=ON
cmake --build build-tsan -j"$(nproc)" --target "${tsan_tests[@]}"
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R "^($(IFS='|'; echo "${tsan_tests[*]}"))(:.*)?\$"

# The benchmarks report figures; they are not pass/fail checks.
bash scripts/bench.sh build
