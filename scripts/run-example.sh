#!/usr/bin/env bash
# Builds the zelk-expand tool and expands the derives of the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zelk-expand >/dev/null
exec build/zelk-expand "${@:-examples/app.rs}"
