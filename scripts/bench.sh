#!/usr/bin/env bash
# Measures (a) a clean build of zelk_macros, (b) `cargo check` of a crate
# with 1,000 `#[derive(FromRef)]` structs of five fields, against the same
# crate with the expansion written by hand, (c) the instructions each derive
# costs inside rustc (see expansion_cost below), and (d) the build cost against
# the syn reference (scripts/bench_build_cost.sh), and (e) the instructions of
# the core's compile and of each derive in it (scripts/bench_core.sh). Uses
# its own target directories under target/bench, so the workspace's build is
# left alone.
#
# usage: scripts/bench.sh [number of structs] [repetitions]
#        scripts/bench.sh expansion [number of structs]   (only (c); default 200)
#        scripts/bench.sh handlers [number of handlers]   (only (c)'s debug_handler rows)
#        scripts/bench.sh core                            (only (e))
# ZELK_BENCH_ONLY="fromref_zelk ..." re-measures only the crates named in (c)
# and takes the others' counts from the previous run's logs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="$root/target/bench"
cargo=("$root/scripts/cargo.sh")
mkdir -p "$bench"

# A RUSTC_WRAPPER that runs the bench crates' rustc (and no other) under
# cachegrind, its log in $ZELK_BENCH_CG_LOGS, unless ZELK_BENCH_CG_OFF is set.
write_rustc_wrapper() {
  cat >"$1" <<'SH'
#!/bin/sh
# cargo runs: rustc-wrapper RUSTC ARGS...; only the bench crates are measured.
name=
prev=
for arg in "$@"; do
  [ "$prev" = --crate-name ] && name="$arg"
  prev="$arg"
done
case "$name" in
  bench_*)
    if [ -z "${ZELK_BENCH_CG_OFF:-}" ]; then
      exec valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        --log-file="$ZELK_BENCH_CG_LOGS/$name.log" "$@"
    fi ;;
esac
exec "$@"
SH
  chmod +x "$1"
}

# The instruction count (cachegrind's I refs) in a log of the wrapper's.
irefs_in() { awk '/I *refs:/ { gsub(",", "", $NF); print $NF }' "$1"; }

# Checks the bench crate $2 of $1/crates through the wrapper $3 and sets
# irefs[$2] (the caller's array) to its rustc's instructions: dependencies
# first, outside the measurement, then the crate alone under cachegrind.
measure_crate() {
  local dir="$1" crate="$2" wrapper="$3"
  local manifest="$dir/crates/$crate/Cargo.toml"
  ZELK_BENCH_CG_OFF=1 CARGO_INCREMENTAL=0 RUSTC_WRAPPER="$wrapper" \
    "${cargo[@]}" check --quiet --manifest-path "$manifest" --target-dir "$dir/target" \
    >/dev/null
  touch "$dir/crates/$crate/src/lib.rs"
  rm -f "$dir/logs/bench_$crate.log"
  ZELK_BENCH_CG_LOGS="$dir/logs" CARGO_INCREMENTAL=0 RUSTC_WRAPPER="$wrapper" \
    "${cargo[@]}" check --quiet --manifest-path "$manifest" --target-dir "$dir/target" \
    >/dev/null
  irefs[$crate]=$(irefs_in "$dir/logs/bench_$crate.log")
}

# (c) Instructions per derive inside rustc, over the same impls written by
# hand, for a dev `cargo check` (the macro crates unoptimised, as cargo builds
# them): the bench crate's rustc process alone runs under cachegrind, through
# a RUSTC_WRAPPER; every other crate compiles normally. Incremental
# compilation is off so that each run does the whole check.
expansion_cost() {
  local n="$1" dir="$bench/expansion"
  command -v valgrind >/dev/null || { echo "expansion cost: valgrind not found" >&2; return 1; }
  python3 "$root/scripts/gen_bench_crates.py" --expansion "$dir/crates" "$root" "$n"
  mkdir -p "$dir/logs"
  write_rustc_wrapper "$dir/rustc-wrapper"
  local crate
  local -A irefs
  for crate in fromref_handwritten fromref_zelk fromref_syn fromref_empty \
    fromref_floor fromref_floor_opt fromref_zelk_opt frp_handwritten frp_zelk frp_empty; do
    if [ -n "${ZELK_BENCH_ONLY:-}" ] && [[ " $ZELK_BENCH_ONLY " != *" $crate "* ]] &&
      [ -s "$dir/logs/bench_$crate.log" ]; then
      irefs[$crate]=$(irefs_in "$dir/logs/bench_$crate.log")
      continue
    fi
    measure_crate "$dir" "$crate" "$dir/rustc-wrapper"
  done
  per() { awk -v a="${irefs[$1]}" -v b="${irefs[$2]}" -v n="$n" 'BEGIN { printf "%.0f", (a - b) / n }'; }
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2fx", a / b }'; }
  local fr_zelk fr_syn fr_empty fr_floor fr_floor_opt fr_zelk_opt frp_zelk frp_empty
  fr_zelk=$(per fromref_zelk fromref_handwritten)
  fr_floor=$(per fromref_floor fromref_handwritten)
  fr_floor_opt=$(per fromref_floor_opt fromref_handwritten)
  fr_zelk_opt=$(per fromref_zelk_opt fromref_handwritten)
  fr_syn=$(per fromref_syn fromref_handwritten)
  fr_empty=$(per fromref_empty fromref_handwritten)
  frp_zelk=$(per frp_zelk frp_handwritten)
  frp_empty=$(per frp_empty frp_handwritten)
  printf '\ninstructions per derive over hand-written impls (dev cargo check, %s structs of 5 fields)\n' "$n"
  printf '%-44s %12s %10s %10s\n' "derive" "instructions" "/ syn ref" "/ empty"
  printf '%-44s %12s %10s %10s\n' "FromRef, zelk_macros" "$fr_zelk" "$(ratio "$fr_zelk" "$fr_syn")" "$(ratio "$fr_zelk" "$fr_empty")"
  printf '%-44s %12s %10s %10s\n' "FromRef, syn reference (syn 1, full)" "$fr_syn" "1.00x" "$(ratio "$fr_syn" "$fr_empty")"
  printf '%-44s %12s %10s %10s\n' "FromRef, empty derive" "$fr_empty" "$(ratio "$fr_empty" "$fr_syn")" "1.00x"
  printf '%-44s %12s %10s %10s\n' "FromRef, direct host calls (bench/floor_derive)" "$fr_floor" "$(ratio "$fr_floor" "$fr_syn")" "$(ratio "$fr_floor" "$fr_empty")"
  printf '%-44s %12s %10s %10s\n' "  the same, derive optimised" "$fr_floor_opt" "$(ratio "$fr_floor_opt" "$fr_syn")" "$(ratio "$fr_floor_opt" "$fr_empty")"
  printf '%-44s %12s %10s %10s\n' "FromRef, zelk_macros, bridge optimised" "$fr_zelk_opt" "$(ratio "$fr_zelk_opt" "$fr_syn")" "$(ratio "$fr_zelk_opt" "$fr_empty")"
  printf '%-44s %12s %10s %10s\n' "FromRequestParts, zelk_macros" "$frp_zelk" "-" "$(ratio "$frp_zelk" "$frp_empty")"
  printf '%-44s %12s %10s %10s\n' "FromRequestParts, empty derive" "$frp_empty" "-" "1.00x"
  printf '%-44s\n' "rustc totals (I refs):"
  for crate in fromref_handwritten fromref_zelk fromref_syn fromref_empty \
    fromref_floor fromref_floor_opt fromref_zelk_opt frp_handwritten frp_zelk frp_empty; do
    printf '  %-42s %14s\n' "$crate" "${irefs[$crate]}"
  done
}

# (c, continued) Instructions per `#[debug_handler]` on a handler of five
# arguments, measured as the derives are: with the `checks` feature over the
# same checks written by hand (the expansion itself), without it over no
# attribute (the pass-through), and the checks' own cost in rustc (written by
# hand, over none).
handler_cost() {
  local n="$1" dir="$bench/handler"
  command -v valgrind >/dev/null || { echo "handler cost: valgrind not found" >&2; return 1; }
  python3 "$root/scripts/gen_bench_crates.py" --handlers "$dir/crates" "$root" "$n"
  mkdir -p "$dir/logs"
  local wrapper="$dir/rustc-wrapper"
  write_rustc_wrapper "$wrapper"
  local crate
  local -A irefs
  for crate in handler_plain handler_passthrough handler_zelk handler_handwritten; do
    measure_crate "$dir" "$crate" "$wrapper"
  done
  per() { awk -v a="${irefs[$1]}" -v b="${irefs[$2]}" -v n="$n" 'BEGIN { printf "%.0f", (a - b) / n }'; }
  printf '\ninstructions per #[debug_handler] (dev cargo check, %s handlers of 5 arguments)\n' "$n"
  printf '%-44s %12s\n' "handler" "instructions"
  printf '%-44s %12s\n' "checks, zelk_macros (over the same by hand)" "$(per handler_zelk handler_handwritten)"
  printf '%-44s %12s\n' "pass-through (over no attribute)" "$(per handler_passthrough handler_plain)"
  printf '%-44s %12s\n' "the checks by hand (over no checks)" "$(per handler_handwritten handler_plain)"
  printf '%-44s\n' "rustc totals (I refs):"
  for crate in handler_plain handler_passthrough handler_zelk handler_handwritten; do
    printf '  %-42s %14s\n' "$crate" "${irefs[$crate]}"
  done
}

if [ "${1:-}" = expansion ]; then
  expansion_cost "${2:-200}"
  handler_cost "${2:-200}"
  exit
fi
if [ "${1:-}" = handlers ]; then
  handler_cost "${2:-200}"
  exit
fi
if [ "${1:-}" = core ]; then
  exec "$root/scripts/bench_core.sh"
fi
n="${1:-1000}"
reps="${2:-3}"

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

expansion_cost 200
handler_cost 200

# (d) build cost, cpu-seconds and wall, paired against the syn/quote reference
# derive (bench/syn_ref), and the compile of the C++ core alone.
"$root/scripts/bench_build_cost.sh" "$reps"

# (e) the core in instructions: its compile, and each derive in it.
"$root/scripts/bench_core.sh"
