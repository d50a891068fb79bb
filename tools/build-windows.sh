#!/usr/bin/env bash
# Cross-builds the Windows library, its stand-ins and the tests with mingw-w64:
#   tools/build-windows.sh [FOLDER] [cmake options...]      (FOLDER defaults to build-windows)
# BUILD_TARGETS (blank-separated) builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-build-windows}"
[[ $# -gt 0 ]] && shift
cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [[ -n "${BUILD_TARGETS:-}" ]]; then
  # shellcheck disable=SC2086
  cmake --build "$folder" --target $BUILD_TARGETS
else
  cmake --build "$folder"
fi
