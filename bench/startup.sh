#!/usr/bin/env bash
# Driver of scripts/bench startup: bench/startup.sh BUILD_DIR [--benchmark_* flags]
# Times the cold start of the release game over the shipped scene, to its first presented frame,
# against the floor program and ends with "Startup/Floor: x" and "Startup ms: x" (the game's
# median, its clip's first picture in the poster cache), "Startup/Floor cold cache: x" (the cache
# emptied before each start); with examples/tapper in the tree, also "Startup/TitleFloor: x" for tapper, built
# against an install of this build as an outside game is.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/startup.sh BUILD_DIR [--benchmark_* flags]" >&2; exit 2; }
BUILD=$1; shift
cmake --build "$BUILD" >/dev/null
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TITLE=()
if [ -f "$ROOT/examples/tapper/CMakeLists.txt" ]; then
    PREFIX="$BUILD/startup-prefix"
    cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
    cmake -S "$ROOT/examples/tapper" -B "$BUILD/startup-tapper" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$PREFIX" >/dev/null
    cmake --build "$BUILD/startup-tapper" >/dev/null
    cmake --install "$BUILD/startup-tapper" --prefix "$BUILD/startup-tapper-prefix" >/dev/null
    TITLE=(--title "$BUILD/startup-tapper-prefix/bin/tapper" --title-assets "$ROOT/examples/tapper/assets")
fi
exec "$BUILD/bench/bench_startup" "$BUILD/apps/tovik-game" "${TITLE[@]}" "$@"
