#!/usr/bin/env bash
# Driver of scripts/bench startup: bench/startup.sh BUILD_DIR [--benchmark_* flags]
# Times the cold start of the release game over the shipped scene against the floor program and
# ends with "Startup/Floor: x" and "Startup ms: x" (the game's median).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/startup.sh BUILD_DIR [--benchmark_* flags]" >&2; exit 2; }
BUILD=$1; shift
cmake --build "$BUILD" --target tovik-game tovik-prefs bench_startup >/dev/null
exec "$BUILD/bench/bench_startup" "$BUILD/apps/tovik-game" "$@"
