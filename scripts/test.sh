#!/usr/bin/env bash
# Runs every test: the C++ unit tests (plain build with g++, and an
# AddressSanitizer + UndefinedBehaviorSanitizer build with clang), a short run
# of the fuzz targets, a build with g++ 11, the real-code corpus check, the
# formatting check, the package contents, the cargo tests with clippy, the
# core cross-compiled for Windows, and a user's crate built with each
# supported compiler and standard library (and with none).
set -euo pipefail
cd "$(dirname "$0")/.."
# Nothing here reads standard input; cargo's probe of rustc (`rustc -`) would
# read whatever an inherited one holds.
exec </dev/null
scripts/install-deps.sh

jobs=$(nproc)
step() { printf '\n==> %s\n' "$*"; }

step "C++ build and tests (g++, -Wall -Wextra -Werror)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS=-Werror -DZELK_UNITY_CHECK=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

step "C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DZELK_SANITIZE=ON -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "Fuzz targets: a short run of each (libFuzzer, clang)"
JOBS="$jobs" FUZZ_SEED=1 scripts/fuzz.sh 15

step "The oldest supported g++ (11) builds the core warning-free, file by file and as unity units"
cmake -S . -B build-gcc11 -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++-11 \
  -DCMAKE_CXX_FLAGS=-Werror -DZELK_TESTS=OFF -DZELK_UNITY_CHECK=ON >/dev/null
cmake --build build-gcc11 -j "$jobs"

step "Real code: every crate source under /usr/share/cargo/registry"
build/corpus-check /usr/share/cargo/registry

step "zelk-expand the Rust way: cargo install, then cargo zelk-expand prints what the CMake-built tool prints"
# Installed offline into a scratch root (its own target directory keeps the
# build between runs); run as a cargo subcommand through a PATH holding it,
# from inside the fixture crate, by --manifest-path and by -p, and compared
# byte for byte (both output streams and the exit status) with build/zelk-expand.
repo=$(pwd)
install_root=$(mktemp -d)
scripts/cargo.sh install -q --path tools/zelk-expand --root "$install_root" --offline \
  --target-dir target/zelk-expand-install
fixture="$repo/tests/fixtures/crate"
compare() {  # compare NAME DIR-FOR-CARGO CARGO-ARGS... -- DIR-FOR-CMAKE CMAKE-ARGS...
  local name=$1 dir=$2; shift 2
  local cargo_args=() cmake_dir cmake_args=()
  while [ "$1" != "--" ]; do cargo_args+=("$1"); shift; done
  shift; cmake_dir=$1; shift; cmake_args=("$@")
  local got=0 want=0
  (cd "$dir" && PATH="$install_root/bin:$PATH" "$repo/scripts/cargo.sh" zelk-expand \
    ${cargo_args[@]+"${cargo_args[@]}"} >"$install_root/got.out" 2>"$install_root/got.err") || got=$?
  (cd "$cmake_dir" && "$repo/build/zelk-expand" ${cmake_args[@]+"${cmake_args[@]}"} \
    >"$install_root/want.out" 2>"$install_root/want.err") || want=$?
  if [ "$got" != "$want" ] || ! cmp -s "$install_root/got.out" "$install_root/want.out" \
    || ! cmp -s "$install_root/got.err" "$install_root/want.err"; then
    echo "cargo zelk-expand ($name) differs from build/zelk-expand (status $got, $want)" >&2
    diff "$install_root/want.out" "$install_root/got.out" | head -20 >&2 || true
    diff "$install_root/want.err" "$install_root/got.err" | head -20 >&2 || true
    exit 1
  fi
}
compare "from a subdirectory" "$fixture/src/routes" --no-rustfmt -- "$fixture" --no-rustfmt .
compare "with rustfmt, json" "$fixture/src" --error-format=json -- "$fixture" --error-format=json .
compare "--manifest-path" "$repo" --no-rustfmt --manifest-path tests/fixtures/crate/Cargo.toml \
  -- "$fixture" --no-rustfmt .
compare "-p" "$fixture/src/state" --no-rustfmt -p zelk-expand-fixture -- "$fixture" --no-rustfmt .
compare "--item and a PATH" "$repo" --no-rustfmt --item routes tests/fixtures/crate \
  -- "$repo" --no-rustfmt --item routes tests/fixtures/crate
compare "--version" "$repo" --version -- "$repo" --version
[ "$("$install_root/bin/zelk-expand" --version)" = "$(build/zelk-expand --version)" ] \
  || { echo "the installed zelk-expand is another version" >&2; exit 1; }
rm -rf "$install_root"
echo "ok"

step "Formatting"
git ls-files -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' 'bridge/*.cpp' 'tools/*.cpp' 'tools/*.hpp' 'tests/*.cpp' 'tests/*.hpp' \
  | xargs clang-format --dry-run -Werror
scripts/cargo.sh fmt --all --check

step "The published crate ships every C++ source of the core"
missing=$(comm -13 <(scripts/cargo.sh package --list --allow-dirty -p zelk_macros | sort) \
  <(git ls-files -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' | sort))
if [ -n "$missing" ]; then
  echo "not in the package: $missing" >&2
  exit 1
fi
echo "ok"

step "Clippy, without and with the checks feature"
# Before the cargo tests: right after the trybuild runs, clippy-driver's
# first probe of the compiler has been seen to fail on this machine, reading
# trybuild's cargo output as its source.
scripts/cargo.sh clippy --workspace --all-targets -- -D warnings
scripts/cargo.sh clippy -p zelk_macros -p zelk_macros_tests --features checks --all-targets \
  -- -D warnings

step "Cargo tests"
scripts/cargo.sh test --workspace

step "The checks feature: #[debug_handler] checking its functions, the e2e tests and doc tests"
# The tests above ran without it (debug_handler a pass-through); these run
# the same e2e tests with it, and the trybuild cases of the checks.
scripts/cargo.sh test -p zelk_macros_tests --features checks
scripts/cargo.sh test -p zelk_macros --features checks --doc

step "The core cross-compiled for Windows (MinGW-w64), warning-free"
for unit in bridge/units/*.cpp; do
  x86_64-w64-mingw32-g++-posix -std=c++20 -Og -Wall -Wextra -Werror -I src -c "$unit" \
    -o "build/mingw-$(basename "$unit" .cpp).o"
done
echo "ok"

step "A user's crate (e2e/consumer): cargo doc, and built and run with clang + libc++, with g++ 11, and with each way of linking libstdc++"
consumer=(--quiet --manifest-path e2e/consumer/Cargo.toml)
scripts/cargo.sh doc "${consumer[@]}" --target-dir target/consumer
if [ ! -f target/consumer/doc/zelk_macros/index.html ] || [ ! -f target/consumer/doc/zelk/index.html ]; then
  echo "cargo doc did not document the consumer's dependencies" >&2
  exit 1
fi
expect_run() {  # target-dir, then the environment of the build
  local dir="$1" out
  shift
  out=$(env "$@" scripts/cargo.sh run "${consumer[@]}" --target-dir "$dir")
  [ "$out" = "Pool(3) app" ] || { echo "consumer ($*) printed: $out" >&2; exit 1; }
}
expect_run target/consumer-libcxx CXX=clang++ CXXFLAGS=-stdlib=libc++
# The macro library links libc++, not libstdc++, without CXXSTDLIB.
needed=$(readelf -d "$(ls -t target/consumer-libcxx/debug/deps/libzelk_macros-*.so | head -n 1)")
if ! grep -q 'libc++\.so' <<<"$needed" || grep -q 'libstdc++' <<<"$needed"; then
  echo "the libc++ build does not link libc++ alone: $needed" >&2
  exit 1
fi
# A runtime other than the core's: a link error that names the symbols.
log=$(mktemp)
if CXX=clang++ CXXFLAGS=-stdlib=libc++ CXXSTDLIB=stdc++ \
  scripts/cargo.sh build "${consumer[@]}" --target-dir target/consumer-libcxx >"$log" 2>&1 \
  || ! grep -Eq 'undefined (symbol|reference).*std::__1::' "$log" || grep -q "can't find crate" "$log"; then
  echo "linking libstdc++ to a libc++ core is not a link error naming the symbols:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
rm -f "$log"
expect_run target/consumer-gcc11 CXX=g++-11
# libstdc++ is linked into the macro library from the compiler's archive, so
# that rustc loads no libstdc++.so to expand the macros, and none of it is
# exported; it is the shared library where CXXSTDLIB asks for that or the
# compiler has no archive (it then prints the bare name, as on Fedora without
# libstdc++-static).
no_archive=$(mktemp -d)
printf '#!/bin/sh\nfor a; do [ "$a" = -print-file-name=libstdc++.a ] && { echo libstdc++.a; exit 0; }; done\nexec g++ "$@"\n' \
  >"$no_archive/g++"
chmod +x "$no_archive/g++"
expect_run target/consumer
expect_run target/consumer-clang CXX=clang++
expect_run target/consumer-shared CXXSTDLIB=stdc++
expect_run target/consumer-no-archive CXX="$no_archive/g++"
while read -r dir how; do
  lib=$(ls -t "$dir"/debug/deps/libzelk_macros-*.so | head -n 1)
  needed=$(readelf -d "$lib")
  case "$how" in
    static) ! grep -q 'libstdc++' <<<"$needed" ;;
    shared) grep -q 'NEEDED.*\[libstdc++\.so\.6\]' <<<"$needed" ;;
  esac || { echo "$dir: libstdc++ is not linked $how: $needed" >&2; exit 1; }
  exported=$(nm -D --defined-only "$lib" | awk '$3 !~ /^(__rustc_proc_macro_decls_|rust_metadata_)/')
  if [ -n "$exported" ]; then
    echo "$dir: the macro library exports more than rustc's symbols: $exported" >&2
    exit 1
  fi
done <<'CASES'
target/consumer static
target/consumer-clang static
target/consumer-gcc11 static
target/consumer-shared shared
target/consumer-no-archive shared
CASES
rm -rf "$no_archive"
echo "ok"

step "Build script: compiler settings tracked, clear failures without a C++20 compiler"
# A changed CXXFLAGS reruns the build script with it.
dir=target/consumer-gcc11
CXX=g++-11 CXXFLAGS=-DZELK_REBUILD_PROBE scripts/cargo.sh build "${consumer[@]}" --target-dir "$dir"
grep -q -- '-DZELK_REBUILD_PROBE' "$(ls -td "$dir"/debug/build/zelk_macros-*/output | head -n 1)" \
  || { echo "a changed CXXFLAGS did not rebuild the core" >&2; exit 1; }
# Each failure is one message naming the compilers needed, and no panic.
expect_failure() {  # what, then the environment of the build
  local what="$1" log
  shift
  log=$(mktemp)
  if env "$@" scripts/cargo.sh build "${consumer[@]}" --target-dir target/consumer-failures >"$log" 2>&1; then
    echo "$what: the build succeeded" >&2
    exit 1
  fi
  if ! grep -q 'error: zelk_macros needs a C++20 compiler (g++ 11+, clang 14+, MSVC 19.29+' "$log" \
    || grep -q 'panicked\|stack backtrace' "$log"; then
    echo "$what: not the one clear message:" >&2
    cat "$log" >&2
    exit 1
  fi
  rm -f "$log"
}
fake=$(mktemp -d)
# A PATH without any C++ compiler (the linker cc stays: rustc needs it).
mkdir "$fake/bin"
for tool in /usr/bin/*; do
  case "$(basename "$tool")" in
    *++* | g++* | clang* | x86_64-linux-gnu-g*) ;;
    *) ln -s "$tool" "$fake/bin/" ;;
  esac
done
expect_failure "no C++ compiler" PATH="$fake/bin:$(dirname "$(command -v cargo)")"
# A compiler that rejects -std=c++20, and one that accepts it but is older.
printf '#!/bin/sh\nfor a; do [ "$a" = -std=c++20 ] && { echo "unrecognized option $a" >&2; exit 1; }; done\nexec g++ "$@"\n' \
  >"$fake/refuses"
printf '#!/bin/sh\nfor a; do shift; [ "$a" = -std=c++20 ] && a=-std=c++17; set -- "$@" "$a"; done\nexec g++ "$@"\n' \
  >"$fake/cxx17"
chmod +x "$fake/refuses" "$fake/cxx17"
expect_failure "a compiler without -std=c++20" CXX="$fake/refuses"
expect_failure "a C++17 compiler" CXX="$fake/cxx17"
rm -rf "$fake"
echo "ok"

echo
echo "all tests passed"
