#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (on the
# demonstration instrument when none is attached). Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLUCAST_TESTS=OFF -DPELLUCAST_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/bin/pellucast "$@"
