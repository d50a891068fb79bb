#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the simulator need.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  clang libclang-rt-14-dev clang-tidy clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgdk-pixbuf-2.0-dev
  nlohmann-json3-dev libmicrohttpd-dev libcpp-httplib-dev libcli11-dev
)
if [[ "${1:-}" == "--browser" ]]; then
  packages+=(chromium)
  # A machine that has Node.js from elsewhere (with its own npm) keeps it; Debian's npm would conflict.
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
