#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine (as root);
# with --tool, only what building zelk-expand needs: a C++20 compiler, cmake
# and ninja. What is already there is left alone, so repeated runs are quick.
# It says one line, on standard error, when it installs anything; apt's own
# output is shown only if apt fails.
set -euo pipefail

case "${1:-}" in
  --tool) tool_only=true ;;
  "") tool_only=false ;;
  *)
    echo "usage: $0 [--tool]" >&2
    exit 2
    ;;
esac

missing=()
if $tool_only; then
  # Commands rather than packages: a compiler or cmake from elsewhere will do.
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
  if [ -z "${CXX:-}" ] && ! command -v c++ >/dev/null 2>&1 && ! command -v g++ >/dev/null 2>&1 &&
    ! command -v clang++ >/dev/null 2>&1; then
    missing+=(g++)
  fi
else
  packages=(
    cmake ninja-build g++ g++-11 clang libclang-rt-14-dev clang-format libgtest-dev googletest
    libbenchmark-dev
    librust-async-trait-dev librust-http-dev librust-percent-encoding-dev
    librust-serde-dev librust-serde-derive-dev librust-serde-json-dev
    librust-futures-executor-dev librust-trybuild-dev librust-cc-dev librust-cc+jobserver-dev
    libc++-14-dev libc++abi-14-dev g++-mingw-w64-x86-64-posix
    librust-syn-dev librust-quote-dev librust-proc-macro2-dev
  )
  for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
fi

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "missing packages: ${missing[*]} (run as root on Debian or install them yourself)" >&2
    exit 1
  fi
  echo "installing ${missing[*]} (apt-get)" >&2
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
    >"$log" 2>&1; then
    cat "$log" >&2
    echo "apt-get failed" >&2
    exit 1
  fi
fi

if ! $tool_only && ! command -v cargo >/dev/null 2>&1; then
  echo "cargo and rustc (1.70 or newer) are needed for the Rust tests" >&2
  exit 1
fi
