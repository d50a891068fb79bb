#!/usr/bin/env bash
# Runs every example scenario with the Linux host and with the Windows host under Wine, from the same
# folder, and holds the two traces side by side: the page must do the same on both systems. Then
# checks the demo line and a broken copy of it with both and holds the two reports side by side.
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

# The same report from both, but for the system's separator in the paths the page builds.
same_check() {
  local folder="$1" name="$2" linux=0 windows=0
  (cd "$folder" && "$host/host/cabinet" check --json . >"$out/$name.linux" 2>"$out/$name.linux.err") || linux=$?
  (cd "$folder" && "$wine" "$program" check --json . >"$out/$name.windows" 2>/dev/null) || windows=$?
  sed -i 's/\r$//; s/\\\\/\//g' "$out/$name.linux" "$out/$name.windows"
  if [[ $linux != "$windows" ]] || ! diff "$out/$name.linux" "$out/$name.windows" >"$out/$name.diff"; then
    echo "check of $name: the reports differ (exit codes $linux and $windows)"
    head -20 "$out/$name.diff"
    failed=1
  else
    echo "check of $name: the reports agree, exit code $linux"
  fi
}
same_check ../demo-line demo-line
# Missing and broken pictures, an INI value that is neither TRUE nor FALSE, a variable the page reads
# that the project lacks.
cp -r ../demo-line "$out/broken-line"
rm "$out/broken-line/Standard/F_Exit_1024.gif" "$out/broken-line/Orm_Cabinet/Orm_Cabinet.bmp"
head -c 10 ../demo-line/Standard/F_Help_800.gif >"$out/broken-line/Standard/F_Help_800.gif"
sed -i '0,/F7=FALSE/s//F7=maybe/' "$out/broken-line/Orm_Cabinet/Orm_Cabinet.ini"
sed -i '/maschinenbez_2/d' "$out/broken-line/process-variables.txt"
same_check "$out/broken-line" broken-line
exit "$failed"
