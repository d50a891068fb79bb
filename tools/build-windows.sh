#!/usr/bin/env bash
# Cross-builds the Windows library, its stand-ins and the tests with mingw-w64:
#   tools/build-windows.sh [FOLDER] [cmake options...]      (FOLDER defaults to build-windows)
# BUILD_TARGETS (blank-separated) builds only those targets. The page's resources are written by a
# tool of this machine: it is built in the Linux build folder (CABINET_HOST_BUILD, default build;
# build-host-tools when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-build-windows}"
[[ $# -gt 0 ]] && shift

host="${CABINET_HOST_BUILD:-build}"
if [[ ! -f "$host/build.ninja" ]]; then
  host=build-host-tools
  [[ -f "$host/build.ninja" ]] ||
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DCABINET_BENCH=OFF >/dev/null
fi
# The Linux host and trace_parity too: the Windows host's traces are held beside the Linux host's.
cmake --build "$host" --target make_page_resources cabinet trace_parity >/dev/null

cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCABINET_HOST_TOOLS="$PWD/$host" "$@" >/dev/null
if [[ -n "${BUILD_TARGETS:-}" ]]; then
  # shellcheck disable=SC2086
  cmake --build "$folder" --target $BUILD_TARGETS
else
  cmake --build "$folder"
fi
