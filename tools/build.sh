#!/usr/bin/env bash
# Configures and builds one build folder: build.sh FOLDER [cmake options...]
# BUILD_TARGETS (blank-separated) builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
folder="$1"; shift
cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
if [[ -n "${BUILD_TARGETS:-}" ]]; then
  # shellcheck disable=SC2086
  cmake --build "$folder" --target $BUILD_TARGETS
else
  cmake --build "$folder"
fi
