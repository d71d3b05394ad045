#!/usr/bin/env bash
# Builds zelk-expand and expands the derives of the bundled example (or of the
# crate or file given). Standard output holds the expansion alone: installing
# and building are quiet, and what they must say goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tool

# A build tree of its own, so that the test build's configuration stays as it is.
build=build-example
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELK_TESTS=OFF &&
  cmake --build "$build" --target zelk-expand; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "building zelk-expand failed" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec "$build/zelk-expand" "${@:-examples/app.rs}"
