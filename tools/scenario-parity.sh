#!/usr/bin/env bash
# Runs every example scenario with the Linux host and with the Windows host under Wine, from the same
# folder, and holds the two traces side by side: the page must do the same on both systems.
#   tools/scenario-parity.sh HOST_BUILD WINDOWS_PROGRAM SCENARIO_FOLDER WINE
set -euo pipefail
host="$1" program="$2" scenarios="$3" wine="$4"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export CABINET_REGISTRY="$out/registry.txt"
export CABINET_LOG_DIR="${CABINET_LOG_DIR:-$out/log}"
cd "$scenarios"
failed=0
for scenario in *.json; do
  name="${scenario%.json}"
  linux=0 windows=0
  "$host/host/cabinet" run "$scenario" >"$out/$name.linux" 2>"$out/$name.linux.err" || linux=$?
  "$wine" "$program" run "$scenario" >"$out/$name.windows" 2>"$out/$name.windows.err" || windows=$?
  if [[ $linux != "$windows" ]]; then
    echo "$name: the Linux host ended with $linux, the Windows host with $windows"
    cat "$out/$name.linux.err" "$out/$name.windows.err"
    failed=1
  elif ! result=$("$host/host/trace_parity" "$out/$name.linux" "$out/$name.windows"); then
    echo "$name: $result"
    failed=1
  else
    echo "$name: $result"
  fi
done
exit "$failed"
