#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UBSan) and runs each
# one for SECONDS (default 60), one after the other.
#
#   scripts/fuzz.sh [SECONDS] [--workers N] [--targets source,abi,expand]
#                   [--keep-going] [--logs DIR]
#
# --workers N   libFuzzer worker processes per target (-fork=N); default 1
# --keep-going  record crashes, timeouts and leaks and go on (for long
#               campaigns); by default the first one stops the run
# --logs DIR    where the libFuzzer logs go (default BUILD/logs)
#
# FUZZ_SEED fixes libFuzzer's random seed (the test command's smoke run uses
# one, so that a run that passed once passes again).
# BUILD is build-fuzz, or $FUZZ_BUILD. The corpus each target grows lives in
# BUILD/corpus/TARGET (never committed); the committed seeds under
# tests/fuzz/seeds start it. Inputs that found a fault are kept under
# tests/fuzz/regressions/TARGET and are run first.
# Prints one line per target with its executions, and the total; exits
# non-zero if any target found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
workers=1
targets=source,abi,expand
keep_going=0
logs=
while [ $# -gt 0 ]; do
  case "$1" in
    --workers) workers=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --keep-going) keep_going=1; shift ;;
    --logs) logs=$2; shift 2 ;;
    [0-9]*) seconds=$1; shift ;;
    *) echo "usage: scripts/fuzz.sh [SECONDS] [--workers N] [--targets LIST] [--keep-going] [--logs DIR]" >&2
       exit 2 ;;
  esac
done

build=${FUZZ_BUILD:-build-fuzz}
logs=${logs:-$build/logs}
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-6}"

# Seeds of the token-input targets, made from the committed snippets.
rm -rf "$build/seeds"
"$build/make_seeds" tests/fuzz/seeds/items "$build/seeds" >/dev/null

mkdir -p "$logs" "$build/artifacts"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

summary=()
total=0
failed=0
IFS=, read -r -a list <<<"$targets"
for t in "${list[@]}"; do
  case "$t" in
    source) seeds=("$build/seeds/source") ;;
    abi) seeds=("$build/seeds/abi") ;;
    expand) seeds=(tests/fuzz/seeds/items e2e/tests/ui examples) ;;  # whole files, read in place
    *) echo "unknown target $t" >&2; exit 2 ;;
  esac
  bin="$build/fuzz_$t"
  log="$logs/$t.log"

  # Earlier findings first: each must now pass.
  shopt -s nullglob
  regressions=(tests/fuzz/regressions/"$t"/*)
  shopt -u nullglob
  if [ ${#regressions[@]} -gt 0 ] && ! "$bin" "${regressions[@]}" >"$logs/$t-regressions.log" 2>&1; then
    echo "fuzz $t: a regression input fails (see $logs/$t-regressions.log)" >&2
    failed=1
  fi

  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  args=(-max_len=4096 -timeout=10 -rss_limit_mb=2048 -dict=tests/fuzz/rust.dict
        -max_total_time="$seconds" -print_final_stats=1
        -artifact_prefix="$build/artifacts/$t-")
  if [ -n "${FUZZ_SEED:-}" ]; then args+=(-seed="$FUZZ_SEED"); fi
  # Fork mode also for one worker when going on past findings: only it can.
  if [ "$workers" -gt 1 ] || [ "$keep_going" = 1 ]; then args+=(-fork="$workers"); fi
  if [ "$keep_going" = 1 ]; then args+=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1); fi
  before=$(find "$build/artifacts" -name "$t-*" | wc -l)
  start=$(date +%s)
  status=0
  "$bin" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  elapsed=$(( $(date +%s) - start ))
  found=$(( $(find "$build/artifacts" -name "$t-*" | wc -l) - before ))
  # Executions: the single process's final count, or the fork parent's last status line.
  execs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -1)
  [ -n "$execs" ] || execs=$(sed -n 's/^#\([0-9][0-9]*\):.*/\1/p' "$log" | tail -1)
  [ -n "$execs" ] || execs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
  execs=${execs:-0}
  total=$((total + execs))
  line="fuzz $t: $execs executions in ${elapsed}s, $workers worker(s), $found new finding(s)"
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    line+=" (exit $status; see $log and $build/artifacts/$t-*)"
    failed=1
  fi
  echo "$line"
  summary+=("$line")
done

echo
printf '%s\n' "${summary[@]}"
echo "fuzz total: $total executions"
exit "$failed"
