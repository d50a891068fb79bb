#!/usr/bin/env bash
# The simulator in a real browser: starts BUILD_DIR/host/cabinet serve on the demo line on a free port,
# on a stepped clock (the test moves time itself), runs the Playwright test with node's test runner
# in Debian's chromium, and stops the server.
#   bash tools/browser-test.sh BUILD_DIR
# CABINET_CHROMIUM names the browser (default: chromium on PATH); CABINET_DEMO_PROJECT another line.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: tools/browser-test.sh BUILD_DIR}"
cabinet="$build/host/cabinet"
[[ -x "$cabinet" ]] || { echo "browser-test: $cabinet is not built" >&2; exit 1; }
chromium="${CABINET_CHROMIUM:-$(command -v chromium || true)}"
if [[ -z "$chromium" || ! -x "$chromium" ]]; then
  echo "browser-test: no chromium; install it with: bash tools/install-deps.sh --browser (or set CABINET_CHROMIUM)" >&2
  exit 1
fi
chromium="$(realpath "$chromium")"

scratch="$(mktemp -d)"
server=""
stop_server() {
  if [[ -n "$server" ]] && kill -0 "$server" 2>/dev/null; then
    kill "$server"
    wait "$server" || true
  fi
  rm -rf "$scratch"
}
trap stop_server EXIT

(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)

mkdir -p "$scratch/log"
CABINET_LOG_DIR="$scratch/log" CABINET_REGISTRY="$scratch/registry.txt" \
  "$cabinet" serve --port 0 --stepped-clock >"$scratch/serve.out" 2>"$scratch/serve.err" &
server=$!
url=""
for _ in $(seq 1 100); do
  url="$(grep -o 'http://[^ ]*' "$scratch/serve.out" || true)"
  [[ -n "$url" ]] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "browser-test: the server did not start:" >&2
    cat "$scratch/serve.err" >&2
    exit 1
  fi
  sleep 0.1
done
[[ -n "$url" ]] || { echo "browser-test: the server printed no address" >&2; exit 1; }
echo "browser-test: the simulator serves $url"

mkdir -p test-output
status=0
CABINET_URL="$url" CABINET_CHROMIUM="$chromium" CABINET_TEST_OUTPUT="$PWD/test-output" \
  node --test tests/browser/ || status=$?
if [[ -s "$scratch/serve.err" ]]; then
  echo "browser-test: the server said:"
  cat "$scratch/serve.err"
fi
echo "browser-test: screenshot and delays in test-output/"
exit "$status"
