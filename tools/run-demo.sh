#!/usr/bin/env bash
# Sets up a Debian 12 machine with what building and running the simulator needs, builds only the
# program and the page library, and serves the demo line's page. Takes serve's options:
#   bash tools/run-demo.sh [--port N] [--bind ADDR] [--language en|de|ar] [--project DIR] ...
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# A new build folder leaves the tests and benchmarks out: their tools come with the test command.
configure=()
[[ -f build/CMakeCache.txt ]] || configure=(-DBUILD_TESTING=OFF -DCABINET_BENCH=OFF)
BUILD_TARGETS="cabinet Orm_Cabinet" bash tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}"
exec build/host/cabinet serve "$@"
