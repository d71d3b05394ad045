#!/usr/bin/env bash
# Stable figures for the C++ core, counted in instructions with cachegrind
# (wall clocks on a shared machine swing too much to compare small changes):
#   - the compile of the core as the build script compiles it (g++ with its
#     flags), as one unit and as the units of bridge/units;
#   - instructions per derive of the core compiled so, for the inputs of
#     bench/expand_bench.cpp (bench/derive_count.cpp runs each derive N and
#     N+100 times; the difference over 100 is one derive).
#
# usage: scripts/bench_core.sh          (called by scripts/bench.sh; about 3 minutes)
#        scripts/bench_core.sh derive   (the per-derive counts alone; under a minute)
# CXX picks the compiler (default c++); ZELK_CORE_FLAGS the optimisation flags
# (keep them those of bridge/build.rs).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$root/target/bench/core"
cxx="${CXX:-c++}"
command -v valgrind >/dev/null || { echo "bench_core: valgrind not found" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
# shellcheck disable=SC2206 # the flags are meant to split into words
flags=(${ZELK_CORE_FLAGS:--Og -fno-plt} -ffunction-sections -fdata-sections -fPIC -m64 -Wall -Wextra
  -I "$root/src" -std=c++20)

# The units of bridge/units, and all of their sources as one unit.
units=("$root"/bridge/units/*.cpp)
grep -h '^#include' "${units[@]}" >"$work/one.cpp"

irefs() {  # command... -> total instructions of it and its children
  valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null --trace-children=yes \
    "$@" 2>&1 >/dev/null | awk '/I *refs:/ { gsub(",", "", $NF); s += $NF } END { printf "%.0f\n", s }'
}
giga() { awk -v a="$1" 'BEGIN { printf "%.2f", a / 1e9 }'; }

if [ "${1:-}" = derive ]; then
  "$cxx" "${flags[@]}" -c "$work/one.cpp" -o "$work/one.o"
else
# The compiles, side by side (the counts do not depend on load).
for unit in "$work/one.cpp" "${units[@]}"; do
  name=$(basename "$unit" .cpp)
  irefs "$cxx" "${flags[@]}" -c "$unit" -o "$work/$name.o" >"$work/$name.count" &
done
wait
printf '\ncompile of the C++ core (%s, %s, instructions)\n' "$("$cxx" --version | head -n1)" "${flags[*]:0:2}"
printf '  %-58s %8s G\n' "as one unit" "$(giga "$(cat "$work/one.count")")"
total=0
for unit in "${units[@]}"; do
  name=$(basename "$unit" .cpp)
  c=$(cat "$work/$name.count")
  total=$(awk -v a="$total" -v b="$c" 'BEGIN { printf "%.0f", a + b }')
  printf '  %-58s %8s G\n' "bridge/units/$name.cpp" "$(giga "$c")"
done
if [ "${#units[@]}" -gt 1 ]; then
  printf '  %-58s %8s G\n' "the ${#units[@]} units together" "$(giga "$total")"
fi
fi

"$cxx" "${flags[@]}" -c "$root/bench/derive_count.cpp" -o "$work/derive_count.o"
"$cxx" "$work/derive_count.o" "$work/one.o" -o "$work/derive_count"
names=("FromRef, 5 fields" "FromRequest, 5 fields" "FromRequest, via" "TypedPath, 3 captures"
  "FromRef, bench crate struct, whole C ABI call" "FromRequestParts, bench crate struct, whole C ABI call")
printf '\ninstructions per derive in the core (as the crate compiles it)\n'
for i in 0 1 2 3 4 5; do
  a=$(irefs "$work/derive_count" "$i" 10)
  b=$(irefs "$work/derive_count" "$i" 110)
  printf '  %-58s %8s k\n' "${names[$i]}" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.1f", (b - a) / 100 / 1000 }')"
done
