#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running the simulator needs;
#   --test     also what the tests need (compilers and tools of the checks, GoogleTest, Google
#              Benchmark, and what makes and checks the .deb)
#   --browser  also what the browser test needs (chromium, nodejs, npm)
#   --pictures also what draws the demo line's pictures (imagemagick, for examples/demo-line/make-pictures.sh)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgdk-pixbuf-2.0-dev
  nlohmann-json3-dev libmicrohttpd-dev libcpp-httplib-dev libcli11-dev
)
for option in "$@"; do
  case "$option" in
    --test)
      packages+=(
        git
        clang libclang-rt-14-dev clang-tidy clang-format
        googletest libgtest-dev libgmock-dev libbenchmark-dev libinih-dev
        dpkg-dev file
      )
      ;;
    --windows)
      # The cross-compilers and widl; Wine to run the tests, with the IDL files widl imports.
      packages+=(mingw-w64 mingw-w64-tools wine64 libwine-dev)
      ;;
    --browser)
      packages+=(chromium)
      # A machine that has Node.js from elsewhere (with its own npm) keeps it; Debian's npm would conflict.
      command -v node >/dev/null 2>&1 || packages+=(nodejs)
      command -v npm >/dev/null 2>&1 || packages+=(npm)
      ;;
    --pictures)
      packages+=(imagemagick)
      ;;
    *)
      echo "install-deps: unknown option '$option' (the options: --test, --windows, --browser, --pictures)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "install-deps: installing these Debian packages with apt-get${sudo:+ (as root, through sudo)}: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
