#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; then
# builds the program and its whole-program tests (label "program") once more
# as a plain release build and runs those there too (faults inside the
# framework's own code show only there); last builds the threaded capture
# tests with ThreadSanitizer (label "tsan", build-tsan/) and runs them.
# Extra arguments go to every ctest run (e.g. ./test.sh -R KeyFile).
# PELLUCAST_JOBS sets the build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
# The declared layers first: a folder includes only the folders it declares,
# and the declared graph is acyclic (see cmake/Pellucast.cmake).
/usr/bin/python3 scripts/check-layers.py
JOBS=${PELLUCAST_JOBS:-$(nproc)}
BUILD=${PELLUCAST_TEST_BUILD:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g" \
      -DPELLUCAST_SANITIZE=ON -DPELLUCAST_TESTS=ON -DPELLUCAST_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
RELEASE_BUILD=${PELLUCAST_RELEASE_TEST_BUILD:-build-release-test}
cmake -S . -B "$RELEASE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLUCAST_SANITIZE=OFF \
      -DPELLUCAST_TESTS=ON -DPELLUCAST_PROGRAM_TESTS_ONLY=ON -DPELLUCAST_BENCH=OFF >/dev/null
cmake --build "$RELEASE_BUILD" -j"$JOBS"
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS" "$@")
(cd "$RELEASE_BUILD" && ctest --output-on-failure -j"$JOBS" -L program --no-tests=ignore "$@")
TSAN_BUILD=${PELLUCAST_TSAN_BUILD:-build-tsan}
cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DPELLUCAST_TSAN=ON -DPELLUCAST_TESTS=ON -DPELLUCAST_BENCH=OFF >/dev/null
cmake --build "$TSAN_BUILD" -j"$JOBS"
(cd "$TSAN_BUILD" && ctest --output-on-failure -j"$JOBS" -L tsan --no-tests=ignore "$@")
