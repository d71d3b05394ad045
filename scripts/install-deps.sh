#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine (as root).
# Packages already present are left alone, so repeated runs are quick.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-11 clang libclang-rt-14-dev clang-format
  libgtest-dev googletest libbenchmark-dev
  librust-async-trait-dev librust-http-dev librust-percent-encoding-dev
  librust-serde-dev librust-serde-derive-dev librust-serde-json-dev
  librust-futures-executor-dev librust-trybuild-dev librust-cc-dev
  librust-syn-dev librust-quote-dev librust-proc-macro2-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root or install them yourself)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v cargo >/dev/null 2>&1; then
  echo "cargo and rustc (1.70 or newer) are needed for the Rust tests" >&2
  exit 1
fi
