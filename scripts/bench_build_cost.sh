#!/usr/bin/env bash
# Build cost of zelk_macros against the syn/quote reference derive
# (bench/syn_ref): clean `cargo build` of each at -j2 and at the machine's core
# count, run as pairs (alternating which goes first) so both see the same
# machine load, the same build with an empty core (the floor no core can go
# below), and the compile of the C++ core alone. Reports medians of
# cpu-seconds (user+sys of cargo and everything it runs) and wall seconds, and
# the ratios zelk / reference.
#
# usage: scripts/bench_build_cost.sh [repetitions]   (called by scripts/bench.sh)
# ZELK_CORE_FLAGS overrides the optimisation flags of the core-alone compile
# (keep them those of bridge/build.rs).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
reps="${1:-3}"
bench="$root/target/bench"
cargo=("$root/scripts/cargo.sh")
cores=$(nproc)
mkdir -p "$bench"
# Built as a user's build compiles them: a crate from a registry is never
# compiled incrementally, where this workspace's own packages would be (both
# the crate and its build script, which at -j15 costs seconds of kernel time
# here). The reference's derive is a package here too, so it gets the same.
# ZELK_BENCH_INCREMENTAL=1 measures them as workspace packages instead.
if [ "${ZELK_BENCH_INCREMENTAL:-0}" = 1 ]; then
  unset CARGO_INCREMENTAL
else
  export CARGO_INCREMENTAL=0
fi
if [ ! -x /usr/bin/time ]; then
  echo "needs /usr/bin/time (Debian package \`time\`) for cpu-seconds" >&2
  exit 1
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# "cpu wall" of one command, children included.
measure() {
  local out
  out=$(mktemp)
  /usr/bin/time -o "$out" -f '%U %S %e' "$@" >/dev/null 2>&1
  awk 'END { printf "%.2f %.2f\n", $1 + $2, $3 }' "$out"
  rm -f "$out"
}

clean_build() {  # which jobs
  local dir="$bench/build-cost-$1"
  rm -rf "$dir"
  if [ "$1" = zelk ]; then
    measure "${cargo[@]}" build --quiet -p zelk_macros --manifest-path "$root/Cargo.toml" \
      --target-dir "$dir" -j "$2"
    # The units this job count compiled, for the core-alone compiles below.
    rm -rf "$bench/units-$2"
    mkdir -p "$bench/units-$2"
    cp "$dir"/debug/build/zelk_macros-*/out/core/core_*.cpp "$bench/units-$2/"
  elif [ "$1" = floor ]; then
    measure "${cargo[@]}" build --quiet -p zelk_macros --manifest-path "$floor/Cargo.toml" \
      --target-dir "$dir" -j "$2"
  else
    measure "${cargo[@]}" build --quiet --manifest-path "$root/bench/syn_ref/Cargo.toml" \
      --target-dir "$dir" -j "$2"
  fi
}

# The floor: this tree with a C++ core of one empty file, so the build is cc,
# the build script, the bridge's per-tree library and the crate. It does not
# link into a working macro (the core's symbols are missing), but it is what
# no core, however cheap, can go below.
floor="$bench/floor-tree"
rm -rf "$floor"
mkdir -p "$floor"
(cd "$root" && git ls-files -z | grep -zv '^src/' | xargs -0 cp --parents -t "$floor")
mkdir -p "$floor/src/lib"
echo 'extern "C" int zelk_floor_stub() { return 0; }' >"$floor/src/lib/stub.cpp"

# Fetch nothing during timing: the first build of each fills cargo's caches.
clean_build zelk "$cores" >/dev/null
clean_build syn "$cores" >/dev/null
clean_build floor "$cores" >/dev/null

declare -A cpu wall
for jobs in 2 "$cores"; do
  for i in $(seq "$reps"); do
    if [ $((i % 2)) -eq 1 ]; then order=(zelk syn floor); else order=(floor syn zelk); fi
    for which in "${order[@]}"; do
      read -r c w < <(clean_build "$which" "$jobs")
      cpu[$which,$jobs]+="$c "
      wall[$which,$jobs]+="$w "
    done
  done
done

# The core alone: everything as one unit, and the units the build script
# wrote for each job count, compiled the way it compiles them.
cxx="${CXX:-c++}"
# shellcheck disable=SC2206 # the flags are meant to split into words
flags=(${ZELK_CORE_FLAGS:--O1 -fno-plt} -ffunction-sections -fdata-sections -fPIC -m64 -Wall -Wextra -I "$root/src" -std=c++20)
cat "$bench/units-2"/core_*.cpp | LC_ALL=C sort >"$bench/core_all.cpp"
core_one=()
declare -A core_split core_split_wall
for _ in $(seq "$reps"); do
  read -r c _ < <(measure "$cxx" "${flags[@]}" -c "$bench/core_all.cpp" -o "$bench/core_all.o")
  core_one+=("$c")
  for jobs in 2 "$cores"; do
    start=$(date +%s.%N)
    total=0
    pids=()
    for unit in "$bench/units-$jobs"/core_*.cpp; do
      measure "$cxx" "${flags[@]}" -c "$unit" -o "${unit%.cpp}.o" >"$unit.time" &
      pids+=($!)
    done
    wait "${pids[@]}"
    for t in "$bench/units-$jobs"/core_*.cpp.time; do
      total=$(awk -v a="$total" -v b="$(cut -d' ' -f1 "$t")" 'BEGIN { print a + b }')
    done
    rm -f "$bench/units-$jobs"/core_*.cpp.time
    core_split[$jobs]+="$total "
    core_split_wall[$jobs]+="$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') "
  done
done

printf '\nclean build, medians of %s paired runs (cpu = user+sys seconds)\n' "$reps"
printf '%-34s %9s %9s %9s %9s %9s %9s\n' "" "zelk cpu" "ref cpu" "ratio" "zelk wall" "ref wall" "ratio"
for jobs in 2 "$cores"; do
  # shellcheck disable=SC2086
  zc=$(median ${cpu[zelk,$jobs]}) rc=$(median ${cpu[syn,$jobs]})
  # shellcheck disable=SC2086
  zw=$(median ${wall[zelk,$jobs]}) rw=$(median ${wall[syn,$jobs]})
  printf '%-34s %9s %9s %9s %9s %9s %9s\n' "cargo build -j$jobs" "$zc" "$rc" "$(ratio "$zc" "$rc")" \
    "$zw" "$rw" "$(ratio "$zw" "$rw")"
  # shellcheck disable=SC2086
  fc=$(median ${cpu[floor,$jobs]}) fw=$(median ${wall[floor,$jobs]})
  printf '%-34s %9s %9s %9s %9s %9s %9s\n' "  floor (empty core) -j$jobs" "$fc" "$rc" "$(ratio "$fc" "$rc")" \
    "$fw" "$rw" "$(ratio "$fw" "$rw")"
done
printf '%-34s %9s\n' "C++ core as one unit (cpu)" "$(median "${core_one[@]}")"
for jobs in 2 "$cores"; do
  nunits=$(find "$bench/units-$jobs" -name 'core_*.cpp' | wc -l)
  # shellcheck disable=SC2086
  printf '%-34s %9s   (wall %s)\n' "C++ core as $nunits units of -j$jobs (cpu)" \
    "$(median ${core_split[$jobs]})" "$(median ${core_split_wall[$jobs]})"
done
