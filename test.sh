#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; also
# builds the program and its whole-program tests (label "program") once more
# as a plain release build and runs those there too (faults inside the
# framework's own code show only there), and builds the threaded capture
# tests with ThreadSanitizer (label "tsan", build-tsan/) and runs them.
# The three builds come first, one after the other; then the three test runs
# go at once (the two small ones print their output when the large one has
# finished). Extra arguments go to every ctest run (e.g. ./test.sh -R KeyFile).
# PELLUCAST_JOBS sets the build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
# The declared layers first: a folder includes only the folders it declares,
# and the declared graph is acyclic (see cmake/Pellucast.cmake).
/usr/bin/python3 scripts/check-layers.py
# The README's layout table names every library folder, and only folders
# that exist.
/usr/bin/python3 scripts/check-readme.py
JOBS=${PELLUCAST_JOBS:-$(nproc)}
BUILD=${PELLUCAST_TEST_BUILD:-build-test}
RELEASE_BUILD=${PELLUCAST_RELEASE_TEST_BUILD:-build-release-test}
TSAN_BUILD=${PELLUCAST_TSAN_BUILD:-build-tsan}
# Line tables only (-g1) in the sanitizer builds: their reports still name
# files and lines (inlined calls too), and the objects take half the disk.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
      -DPELLUCAST_SANITIZE=ON -DPELLUCAST_TESTS=ON -DPELLUCAST_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS"
cmake -S . -B "$RELEASE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLUCAST_SANITIZE=OFF \
      -DPELLUCAST_TESTS=ON -DPELLUCAST_PROGRAM_TESTS_ONLY=ON -DPELLUCAST_BENCH=OFF >/dev/null
cmake --build "$RELEASE_BUILD" -j"$JOBS"
cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DPELLUCAST_TSAN=ON -DPELLUCAST_TESTS=ON -DPELLUCAST_BENCH=OFF >/dev/null
cmake --build "$TSAN_BUILD" -j"$JOBS"

# ctest starts every test through cmake/test-env.sh: the offscreen platform
# and the sanitizer options, unless set here already. The two small runs take
# a quarter of the jobs each beside the large one.
SIDE_JOBS=$(( (JOBS + 3) / 4 ))
(cd "$RELEASE_BUILD" && ctest --output-on-failure -j"$SIDE_JOBS" -L program --no-tests=ignore "$@") \
    > "$RELEASE_BUILD/ctest.log" 2>&1 &
release_tests=$!
(cd "$TSAN_BUILD" && ctest --output-on-failure -j"$SIDE_JOBS" -L tsan --no-tests=ignore "$@") \
    > "$TSAN_BUILD/ctest.log" 2>&1 &
tsan_tests=$!
failed=0
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS" "$@") || failed=1
for run in "$RELEASE_BUILD:$release_tests" "$TSAN_BUILD:$tsan_tests"; do
  folder=${run%%:*}
  wait "${run##*:}" || failed=1
  echo "---- ctest in $folder"
  cat "$folder/ctest.log"
done
exit "$failed"
