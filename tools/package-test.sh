#!/usr/bin/env bash
# The program as a user installs it. Builds what ships in a build folder of its own, makes the .deb
# (CPack) and unpacks it into a scratch root (dpkg-deb -x), installs into a prefix (cmake --install),
# moves the build folder and then deletes it; each of the moved build folder, the unpacked package
# and the prefix must run `check` and `run` on its own demo line and scenarios, and find its page
# library and demo line by itself, with no build folder where it was made.
#   bash tools/package-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
build="$scratch/build"

fail() { echo "package-test: $*" >&2; exit 1; }

quietly() { "$@" >"$scratch/step.log" 2>&1 || { cat "$scratch/step.log" >&2; fail "$* failed"; }; }

quietly bash tools/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DCABINET_BENCH=OFF
(cd "$build" && quietly cpack -G DEB -B "$scratch/package")
deb=("$scratch"/package/cabinet_*.deb)
[[ -f "${deb[0]}" ]] || fail "cpack made no .deb"
echo "package-test: $(basename "${deb[0]}")"
for field in Package Version Maintainer Description Depends; do
  value="$(dpkg-deb -f "${deb[0]}" "$field")"
  [[ -n "$value" ]] || fail "the package has no $field"
  echo "  $field: ${value%%$'\n'*}"
done
dpkg-deb -x "${deb[0]}" "$scratch/root"
quietly cmake --install "$build" --prefix "$scratch/prefix"
version="$(dpkg-deb -f "${deb[0]}" Version)"

# Nothing in the package names a path of the machine it was built on.
if grep -rlF -e "$PWD" -e "$build" "$scratch/root"; then fail "the package names a path of the build machine"; fi

# One installation: its program, where its page library lies, and where its shipped data lies.
try() {
  local name="$1" program="$2" library="$3" data="$4"
  local settings="$scratch/settings-$name"
  mkdir -p "$settings"
  run() {
    env -u CABINET_OCX -u CABINET_DEMO_PROJECT CABINET_REGISTRY="$settings/registry.txt" \
      CABINET_LOG_DIR="$settings/log" "$program" "$@"
  }
  [[ "$(run --version)" == "cabinet $version" ]] || fail "$name: --version says $(run --version)"
  run check "$data/demo-line" >"$settings/check.txt" || fail "$name: check of the demo line: $(cat "$settings/check.txt")"
  grep -q "No problems" "$settings/check.txt" || fail "$name: the check found problems"
  for scenario in "$data"/scenarios/*.json; do
    run run "$scenario" >"$settings/run.txt" || fail "$name: run $(basename "$scenario") failed"
    grep -q '"call":' "$settings/run.txt" || fail "$name: run $(basename "$scenario") traced no call"
  done
  # The default project and the default page library, as the program finds them itself.
  run life --ticks 1 >/dev/null || fail "$name: life on the default demo line failed"
  grep -qF "@=\"$library\"" "$settings/registry.txt" || fail "$name: the page library registered is not $library"
  echo "package-test: $name: check, run and life pass, the page library is its own"
}

mv "$build" "$scratch/moved"
try "a moved build folder" "$scratch/moved/host/cabinet" "$scratch/moved/packaging/Orm_Cabinet.ocx" \
  "$scratch/moved/share/cabinet"
rm -rf "$scratch/moved"
try "the .deb" "$scratch/root/usr/bin/cabinet" "$scratch/root/usr/lib/cabinet/Orm_Cabinet.ocx" \
  "$scratch/root/usr/share/cabinet"
try "cmake --install" "$scratch/prefix/bin/cabinet" "$scratch/prefix/lib/cabinet/Orm_Cabinet.ocx" \
  "$scratch/prefix/share/cabinet"
echo "== package test passed"
