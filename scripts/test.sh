#!/usr/bin/env bash
# Runs every test: the C++ unit tests (plain build with g++, and an
# AddressSanitizer + UndefinedBehaviorSanitizer build with clang), a short run
# of the fuzz targets, a build with g++ 11, the real-code corpus check, the
# formatting check, the package contents, and the cargo tests with clippy.
set -euo pipefail
cd "$(dirname "$0")/.."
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
git ls-files -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' 'tools/*.cpp' 'tools/*.hpp' 'tests/*.cpp' 'tests/*.hpp' \
  | xargs clang-format --dry-run -Werror

step "The published crate ships every C++ source of the core"
missing=$(comm -13 <(scripts/cargo.sh package --list --allow-dirty -p zelk_macros | sort) \
  <(git ls-files -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' | sort))
if [ -n "$missing" ]; then
  echo "not in the package: $missing" >&2
  exit 1
fi
echo "ok"

step "Cargo tests and clippy"
scripts/cargo.sh test --workspace
# The build script compiled the bridge's per-tree code as the optimised
# library, not the module it falls back to.
output=$(ls -td target/debug/build/zelk_macros-*/output | head -n 1)
grep -qx 'cargo:rustc-cfg=zelk_tokens_library' "$output" \
  || { echo "the per-tree bridge code was not built as a library" >&2; exit 1; }
scripts/cargo.sh clippy --workspace --all-targets -- -D warnings

step "The checks feature: #[debug_handler] checking its functions, the e2e tests, doc tests and clippy"
# The tests above ran without it (debug_handler a pass-through); these run
# the same e2e tests with it, and the trybuild cases of the checks.
scripts/cargo.sh test -p zelk_macros_tests --features checks
scripts/cargo.sh test -p zelk_macros --features checks --doc
scripts/cargo.sh clippy -p zelk_macros -p zelk_macros_tests --features checks --all-targets \
  -- -D warnings

step "The per-tree bridge code as the module the crate falls back to: lints and the bridge's tests"
ZELK_MACROS_TOKENS=module scripts/cargo.sh clippy -p zelk_macros --all-targets -- -D warnings
ZELK_MACROS_TOKENS=module scripts/cargo.sh test -p zelk_macros
ZELK_MACROS_TOKENS=module scripts/cargo.sh test -p zelk_macros_tests \
  --test macro_made --test from_ref

step "The build script's unity units are the ones the C++ build checked"
# Both read bridge/units.txt; this catches the two dealings drifting apart,
# for the table of the tests' own build (the machine's job count) and for
# that of a two-job build. Only the newest build script output counts: a
# reused target directory keeps the outputs of earlier versions beside it.
scripts/cargo.sh build -q -p zelk_macros -j 2 --target-dir target/units-j2
units_checked=0
for target in target target/units-j2; do
  dir=$(ls -td "$target"/debug/build/zelk_macros-*/out/core | head -n 1)
  for unit in "$dir"/core_*.cpp; do
    [ -f "$unit" ] || continue
    # Both name a unit after its table (core_ALL for a one-job build).
    name=$(basename "$unit")
    if ! diff <(sed 's|.*/src/|src/|' "$unit") <(sed 's|.*/src/|src/|' "build/unity/$name") >/dev/null; then
      echo "build.rs and CMake deal $name differently" >&2
      exit 1
    fi
    units_checked=$((units_checked + 1))
  done
done
[ "$units_checked" -gt 0 ] || { echo "no unity units of the build script found" >&2; exit 1; }
echo "ok ($units_checked units)"

echo
echo "all tests passed"
