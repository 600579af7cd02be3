#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (on the
# demonstration instrument when none is attached). The program runs in the
# caller's current folder (where it looks for "EnvConfig.kvr"); arguments go
# to the program.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/install-deps"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLUCAST_TESTS=OFF -DPELLUCAST_BENCH=OFF >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)"
exec "$ROOT/build/bin/pellucast" "$@"
