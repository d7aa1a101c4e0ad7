#!/usr/bin/env bash
# Builds Tavrin and runs the whole test suite: ./test.sh
#   1. the program and its tests, run with CTest inside a private D-Bus session
#      that holds a throw-away credential store;
#   2. the widget-free core and its tests again under AddressSanitizer and
#      UndefinedBehaviorSanitizer;
#   3. the fuzz targets (clang, libFuzzer), each for TAVRIN_FUZZ_SECONDS.
set -euo pipefail
TAVRIN_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$TAVRIN_ROOT/scripts/setup.sh"
tavrin_install_packages "${TAVRIN_BUILD_PACKAGES[@]}" "${TAVRIN_TEST_PACKAGES[@]}"

jobs=$(nproc)
status=0

echo "== build and test"
tavrin_build build
"$TAVRIN_ROOT/scripts/with-test-services.sh" \
    ctest --test-dir "$TAVRIN_ROOT/build" --output-on-failure -j "$jobs" || status=1

echo "== core under AddressSanitizer and UndefinedBehaviorSanitizer"
tavrin_build build-asan -DTAVRIN_SANITIZE=ON -DTAVRIN_CORE_ONLY=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$TAVRIN_ROOT/scripts/with-test-services.sh" \
    ctest --test-dir "$TAVRIN_ROOT/build-asan" --output-on-failure -j "$jobs" -L core || status=1

echo "== fuzzing"
cmake -S "$TAVRIN_ROOT/fuzz" -B "$TAVRIN_ROOT/build-fuzz" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$TAVRIN_ROOT/build-fuzz"
TAVRIN_FUZZ_SECONDS=${TAVRIN_FUZZ_SECONDS:-20} \
    ctest --test-dir "$TAVRIN_ROOT/build-fuzz" --output-on-failure || status=1

exit $status
