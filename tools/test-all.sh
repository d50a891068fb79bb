#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and passes every test: the unit and component
# tests, the installed program (the .deb and cmake --install), the same tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, a short run of each fuzzer on its seed corpus, and the browser test
# of the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash tools/install-deps.sh --test --browser

# Tests never write into the user's own log or registry.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export CABINET_LOG_DIR="$scratch/log" CABINET_REGISTRY="$scratch/registry.txt"

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== build and test"
# The tests are asked for: a build folder that the run command made has them off.
bash tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DCABINET_BENCH=ON
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== the installed program: the .deb and cmake --install, with no build folder"
bash tools/package-test.sh

echo "== clang-tidy on the page, the platform and the host"
run-clang-tidy-14 -j "$jobs" -p build -quiet \
  '^(?!.*/tests/)(?!.*/bench/)(?!.*/fuzz/).*/(control|services|packaging|platform|host)/.*\.cpp$' \
  >"$scratch/tidy.log" 2>&1 || { cat "$scratch/tidy.log"; exit 1; }

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
bash tools/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCABINET_SANITIZE=ON -DCABINET_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

echo "== fuzz briefly on the seed corpora"
fuzzers=$(cd fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||' | tr '\n' ' ')
BUILD_TARGETS="$fuzzers" CC=clang CXX=clang++ bash tools/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCABINET_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCABINET_BENCH=OFF
for fuzzer in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/"
  "$fuzzer" -max_total_time="${FUZZ_SECONDS:-20}" -print_final_stats=1 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done

echo "== the Windows build under Wine"
bash tools/test-windows.sh build-windows

if [[ -x tools/browser-test.sh ]]; then
  echo "== browser test"
  bash tools/browser-test.sh build
fi
echo "== all tests passed"
