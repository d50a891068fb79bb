#!/usr/bin/env bash
# The Windows build's tests: cross-builds with mingw-w64, makes a fresh Wine prefix with the null
# display driver, and runs every Windows test program under one wineserver.
#   bash tools/test-windows.sh [BUILD_DIR]        (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-build-windows}"
bash tools/install-deps.sh --windows

echo "== cross-build for Windows"
bash tools/build-windows.sh "$folder"

echo "== a fresh Wine prefix"
prefix=$(mktemp -d)
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
# shellcheck source=tools/wine-prefix.sh
source tools/wine-prefix.sh "$prefix/wine"
export CABINET_LOG_DIR="$prefix/log"
mkdir -p "$CABINET_LOG_DIR"

echo "== the Windows tests under Wine"
ctest --test-dir "$folder" --output-on-failure -j"$(nproc)"
