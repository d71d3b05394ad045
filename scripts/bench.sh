#!/usr/bin/env bash
# Measures (a) a clean build of zelk_macros, (b) `cargo check` of a crate
# with 1,000 `#[derive(FromRef)]` structs of five fields, against the same
# crate with the expansion written by hand, and (c) the build cost against the
# syn reference (scripts/bench_build_cost.sh). Uses its own target directories
# under target/bench, so the workspace's build is left alone.
#
# usage: scripts/bench.sh [number of structs] [repetitions]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
n="${1:-1000}"
reps="${2:-3}"
bench="$root/target/bench"
cargo=("$root/scripts/cargo.sh")
mkdir -p "$bench"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
best() { printf '%s\n' "$@" | sort -g | head -n1; }

# (a) clean build of the macro crate: the cc build dependency, the C++ core
# and the bridge.
build_times=()
for _ in $(seq "$reps"); do
  "${cargo[@]}" clean --quiet --target-dir "$bench/build" 2>/dev/null || true
  start=$(now)
  "${cargo[@]}" build --quiet -p zelk_macros --manifest-path "$root/Cargo.toml" \
    --target-dir "$bench/build" 2>/dev/null
  build_times+=("$(elapsed "$start" "$(now)")")
done

# (b) check time of the generated crates, dependencies already checked.
python3 "$root/scripts/gen_bench_crates.py" "$bench/crates" "$root" "$n"
check() {
  local dir="$1" times=()
  "${cargo[@]}" check --quiet --manifest-path "$dir/Cargo.toml" --target-dir "$bench/check" \
    >/dev/null 2>&1
  for _ in $(seq "$reps"); do
    touch "$dir/src/lib.rs"
    start=$(now)
    "${cargo[@]}" check --quiet --manifest-path "$dir/Cargo.toml" --target-dir "$bench/check" \
      >/dev/null
    times+=("$(elapsed "$start" "$(now)")")
  done
  best "${times[@]}"
}
derived=$(check "$bench/crates/derived")
handwritten=$(check "$bench/crates/handwritten")

printf '\n%-52s %10s\n' "measurement (best of $reps)" "seconds"
printf '%-52s %10s\n' "clean build of zelk_macros (cc, C++ core, bridge)" "$(best "${build_times[@]}")"
printf '%-52s %10s\n' "cargo check, $n structs with #[derive(FromRef)]" "$derived"
printf '%-52s %10s\n' "cargo check, $n structs with hand-written impls" "$handwritten"

# (c) build cost, cpu-seconds and wall, paired against the syn/quote reference
# derive (bench/syn_ref), and the compile of the C++ core alone.
"$root/scripts/bench_build_cost.sh" "$reps"
