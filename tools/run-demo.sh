#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the simulator and runs it on the bundled demo line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/host/cabinet serve "$@"
