#!/usr/bin/env bash
# Build cost of zelk_macros.
#
# Default: clean `cargo build` of zelk_macros and of the syn/quote reference
# derive (bench/syn_ref) at -j2 and at the machine's core count, run as pairs
# (alternating which goes first) so both see the same machine load, the same
# build with an empty core (the floor no core can go below), and the compile
# of the C++ core alone. Reports medians of cpu-seconds (user+sys of cargo
# and everything it runs) and wall seconds, and the ratios zelk / reference.
#
# `app`: the marginal cost of zelk_macros in a small web application (tokio,
# hyper, serde, serde_json, async-trait, tracing, tower, regex, uuid, chrono
# and the zelk stand-in; 20 states with FromRef, 6 FromRequestParts
# extractors): clean builds of the application with hand-written impls, with
# the derives of zelk_macros, and with bench/syn_ref's FromRef (extractors
# hand-written), paired, pinned with taskset to 2 and to 5 cores, per
# profile. A derive crate's marginal is its build minus the hand-written one.
# ZELK_BENCH_COMPARE=DIR adds the zelk_macros of another checkout (an earlier
# commit, say) to the pairs. Needs the Debian crates
# librust-{tokio,hyper,tracing,tower,regex,uuid,chrono}-dev.
#
# `jobs`: the most C++ compiler processes seen (sampled every 10 ms) during a
# clean build of zelk_macros at -j1 and at -j2, which must stay within the
# job count.
#
# usage: scripts/bench_build_cost.sh [repetitions]   (called by scripts/bench.sh)
#        scripts/bench_build_cost.sh app [repetitions] [profiles]   (default 3, "dev")
#        scripts/bench_build_cost.sh jobs
# ZELK_CORE_FLAGS overrides the optimisation flags of the core-alone compile
# (keep them those of bridge/build.rs); ZELK_BENCH_CPUS2 and ZELK_BENCH_CPUS5
# the cpu lists of the app's pinned builds (default 0-1 and 0-4).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f", a - b }'; }

# "cpu wall" of one command, children included; a failing command stops the
# benchmark with its output.
measure() {
  local out log
  out=$(mktemp) log=$(mktemp)
  if ! /usr/bin/time -o "$out" -f '%U %S %e' "$@" >"$log" 2>&1 </dev/null; then
    echo "failed: $*" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  awk 'END { printf "%.2f %.2f\n", $1 + $2, $3 }' "$out"
  rm -f "$out" "$log"
}

# The web application of `app`, as a crate in $1: variant $2 (hand, zelk,
# syn) with zelk_macros from $3.
write_app() {
  python3 - "$@" <<'PY'
import os, sys
out, variant, zelk_root = sys.argv[1], sys.argv[2], sys.argv[3]
root = os.environ["ZELK_ROOT"]
deps = {
    "tokio": '{ version = "1", features = ["macros", "rt-multi-thread", "net"] }',
    "hyper": '{ version = "0.14", features = ["server", "http1", "tcp"] }',
    "serde": '{ version = "1", features = ["derive"] }',
    "serde_json": '"1"',
    "async-trait": '"0.1"',
    "tracing": '"0.1"',
    "tower": '{ version = "0.4", features = ["util"] }',
    # Without perf-literal: its aho-corasick is not packaged here.
    "regex": '{ version = "1", default-features = false, '
    'features = ["std", "perf-cache", "perf-dfa", "perf-inline", "unicode"] }',
    "uuid": '{ version = "1", features = ["v4"] }',
    "chrono": '"0.4"',
    "zelk": f'{{ path = "{root}/e2e/zelk" }}',
}
if variant == "zelk":
    deps["zelk_macros"] = f'{{ path = "{zelk_root}" }}'
if variant == "syn":
    deps["syn_ref"] = f'{{ path = "{root}/bench/syn_ref" }}'
os.makedirs(os.path.join(out, "src"), exist_ok=True)
with open(os.path.join(out, "Cargo.toml"), "w") as f:
    f.write('[package]\nname = "bench_app"\nversion = "0.0.0"\nedition = "2021"\n')
    f.write("publish = false\n\n[dependencies]\n")
    f.writelines(f"{k} = {v}\n" for k, v in deps.items())
    f.write("\n[workspace]\n")
fields = [("pool", "Pool", False), ("config", "Arc<Config>", False),
          ("name", "&'static str", True), ("retries", "u32", False), ("label", "String", False)]
s = ["#![allow(dead_code)]", "use std::sync::Arc;",
     "#[allow(unused_imports)] use zelk::extract::{Extension, FromRef, State};",
     "use zelk::extract::rejection::MissingExtension;",
     "#[derive(Clone)] pub struct Pool;", "#[derive(Clone)] pub struct Config;",
     "#[derive(Clone)] pub struct User;", ""]
derive_from_ref = {"zelk": "::zelk_macros::FromRef", "syn": "::syn_ref::FromRef"}.get(variant)
for i in range(20):
    s.append(f"#[derive(Clone, {derive_from_ref})]" if derive_from_ref else "#[derive(Clone)]")
    s.append(f"pub struct State{i} {{")
    s += [f"    pub {n}: {t}," for n, t, _ in fields]
    s.append("}")
    if not derive_from_ref:
        for n, t, is_ref in fields:
            body = f"state.{n}" if is_ref else f"state.{n}.clone()"
            s.append(f"impl FromRef<State{i}> for {t} {{ "
                     f"fn from_ref(state: &State{i}) -> Self {{ {body} }} }}")
tail = {"required": ".map_err(::zelk::response::IntoResponse::into_response)?",
        "option": ".ok()", "result": ""}
for i in range(6):
    parts = [("state", f"State<State{i}>", "required"), ("pool", "Extension<Pool>", "required"),
             ("config", "Option<Extension<Config>>", "option"),
             ("user", "Result<Extension<User>, MissingExtension>", "result")]
    if variant == "zelk":
        s.append("#[derive(::zelk_macros::FromRequestParts)]")
    s.append(f"pub struct Ctx{i} {{")
    s += [f"    pub {n}: {t}," for n, t, _ in parts]
    s.append("}")
    if variant != "zelk":
        s.append("#[::zelk::async_trait]")
        s.append(f"impl ::zelk::extract::FromRequestParts<State{i}> for Ctx{i} {{")
        s.append("    type Rejection = ::zelk::response::Response;")
        s.append("    async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, "
                 f"state: &State{i}) -> Result<Self, Self::Rejection> {{")
        s.append("        Ok(Self {")
        s += [f"            {n}: ::zelk::extract::FromRequestParts::from_request_parts("
              f"parts, state).await{tail[k]}," for n, _, k in parts]
        s.append("        })\n    }\n}")
s.append('''
#[derive(serde::Serialize, serde::Deserialize)]
struct NewUser {
    name: String,
    email: String,
}

#[async_trait::async_trait]
trait Store {
    async fn save(&self, user: &NewUser) -> uuid::Uuid;
}

struct Memory;

#[async_trait::async_trait]
impl Store for Memory {
    async fn save(&self, _user: &NewUser) -> uuid::Uuid {
        uuid::Uuid::new_v4()
    }
}

async fn handle(
    req: hyper::Request<hyper::Body>,
) -> Result<hyper::Response<hyper::Body>, std::convert::Infallible> {
    let users = regex::Regex::new(r"^/users/([0-9]+)$").unwrap();
    let path = req.uri().path().to_owned();
    let bytes = hyper::body::to_bytes(req.into_body()).await.unwrap_or_default();
    let user: Option<NewUser> = serde_json::from_slice(&bytes).ok();
    let id = match &user {
        Some(u) => Some(Memory.save(u).await),
        None => None,
    };
    tracing::info!(path = %path, "request");
    let body = serde_json::json!({
        "id": id.map(|id| id.to_string()),
        "at": chrono::Utc::now().to_rfc3339(),
        "user": users.captures(&path).map(|c| c[1].to_owned()),
    });
    Ok(hyper::Response::new(hyper::Body::from(body.to_string())))
}

#[tokio::main]
async fn main() {
    let make = hyper::service::make_service_fn(|_conn| async {
        Ok::<_, std::convert::Infallible>(tower::service_fn(handle))
    });
    let addr = std::net::SocketAddr::from(([127, 0, 0, 1], 3000));
    if std::env::var_os("BENCH_APP_SERVE").is_some() {
        let _ = hyper::Server::bind(&addr).serve(make).await;
    }
}
''')
with open(os.path.join(out, "src", "main.rs"), "w") as f:
    f.write("\n".join(s) + "\n")
PY
}

app_cost() {
  local reps="$1" profiles="$2" dir="$bench/app"
  local variants=(hand zelk syn)
  rm -rf "$dir"
  export ZELK_ROOT="$root"
  write_app "$dir/hand" hand "$root"
  write_app "$dir/zelk" zelk "$root"
  write_app "$dir/syn" syn "$root"
  if [ -n "${ZELK_BENCH_COMPARE:-}" ]; then
    write_app "$dir/compare" zelk "$(cd "$ZELK_BENCH_COMPARE" && pwd)"
    variants+=(compare)
  fi
  declare -A cpu wall
  local cpus profile n i which c w flag
  for profile in $profiles; do
    flag=()
    [ "$profile" = release ] && flag=(--release)
    for n in 2 5; do
      if [ "$n" = 2 ]; then cpus="${ZELK_BENCH_CPUS2:-0-1}"; else cpus="${ZELK_BENCH_CPUS5:-0-4}"; fi
      # The first build of each fills cargo's caches (lock files, metadata).
      for which in "${variants[@]}"; do
        "${cargo[@]}" generate-lockfile --quiet --manifest-path "$dir/$which/Cargo.toml"
      done
      for i in $(seq "$reps"); do
        local order=("${variants[@]}")
        [ $((i % 2)) -eq 0 ] && mapfile -t order < <(printf '%s\n' "${variants[@]}" | tac)
        for which in "${order[@]}"; do
          rm -rf "$dir/target-$which"
          read -r c w < <(measure taskset -c "$cpus" "${cargo[@]}" build --quiet "${flag[@]}" \
            --manifest-path "$dir/$which/Cargo.toml" --target-dir "$dir/target-$which" -j "$n")
          # Each run as it ends, on standard error.
          printf '%s, %s cores, %s: cpu %s wall %s\n' "$profile" "$n" "$which" "$c" "$w" >&2
          cpu[$profile,$n,$which]+="$c "
          wall[$profile,$n,$which]+="$w "
        done
      done
      rm -rf "$dir"/target-*
    done
  done
  printf '\nweb application, clean builds pinned to N cores, medians of %s paired runs\n' "$reps"
  printf '(cpu = user+sys seconds; marginal = the build minus the hand-written one)\n'
  printf '%-30s %9s %9s %12s %12s\n' "" "cpu" "wall" "marginal cpu" "marginal wall"
  for profile in $profiles; do
    for n in 2 5; do
      local hc hw
      # shellcheck disable=SC2086
      hc=$(median ${cpu[$profile,$n,hand]}) hw=$(median ${wall[$profile,$n,hand]})
      for which in "${variants[@]}"; do
        # shellcheck disable=SC2086
        c=$(median ${cpu[$profile,$n,$which]}) w=$(median ${wall[$profile,$n,$which]})
        local label="$which"
        [ "$which" = hand ] && label="hand-written impls"
        [ "$which" = zelk ] && label="zelk_macros"
        [ "$which" = syn ] && label="bench/syn_ref (FromRef)"
        [ "$which" = compare ] && label="zelk_macros of $(basename "$ZELK_BENCH_COMPARE")"
        printf '%-30s %9s %9s %12s %12s\n' "$profile, $n cores: $label" "$c" "$w" \
          "$(minus "$c" "$hc")" "$(minus "$w" "$hw")"
      done
    done
  done
}

jobs_cost() {
  local n dir="$bench/build-cost-jobs" log
  for n in 1 2; do
    rm -rf "$dir"
    log=$(mktemp)
    "${cargo[@]}" build --quiet -p zelk_macros --manifest-path "$root/Cargo.toml" \
      --target-dir "$dir" -j "$n" </dev/null &
    local build=$! most=0 now
    while kill -0 "$build" 2>/dev/null; do
      # The compiler proper of each C++ compile (cc1plus or clang's -cc1).
      now=$(pgrep -fc "(cc1plus|-cc1) .*$root/bridge/units/" || true)
      [ "$now" -gt "$most" ] && most=$now
      sleep 0.01
    done
    wait "$build"
    printf 'cargo build -j%s: at most %s C++ compiler process(es) at a time\n' "$n" "$most"
    rm -f "$log"
    if [ "$most" -gt "$n" ]; then
      echo "more compilers than jobs" >&2
      exit 1
    fi
  done
  rm -rf "$dir"
}

if [ "${1:-}" = app ]; then
  app_cost "${2:-3}" "${3:-dev}"
  exit
fi
if [ "${1:-}" = jobs ]; then
  jobs_cost
  exit
fi
reps="${1:-3}"

clean_build() {  # which jobs
  local dir="$bench/build-cost-$1" manifest
  rm -rf "$dir"
  case "$1" in
    zelk) manifest=("-p" zelk_macros --manifest-path "$root/Cargo.toml") ;;
    floor) manifest=("-p" zelk_macros --manifest-path "$floor/Cargo.toml") ;;
    *) manifest=(--manifest-path "$root/bench/syn_ref/Cargo.toml") ;;
  esac
  measure "${cargo[@]}" build --quiet "${manifest[@]}" --target-dir "$dir" -j "$2"
}

# The floor: this tree with a C++ core of one empty unit, so the build is
# cc, the build script's compiler check and the crate. It does not link into
# a working macro (the core's symbols are missing), but it is what no core,
# however cheap, can go below.
floor="$bench/floor-tree"
rm -rf "$floor"
mkdir -p "$floor"
(cd "$root" && git ls-files -z | grep -zv '^src/\|^bridge/units/' | xargs -0 cp --parents -t "$floor")
mkdir -p "$floor/src/lib" "$floor/bridge/units"
cp "$root/src/lib/compiler.hpp" "$floor/src/lib/"
echo 'extern "C" int zelk_floor_stub() { return 0; }' >"$floor/bridge/units/stub.cpp"
# Linked with the core's symbols left undefined, as no working build can be.
sed -i '/rustc-link-arg=-Wl,-z,defs/d' "$floor/bridge/build.rs"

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

# The core alone: everything as one unit, and the units of bridge/units side
# by side, compiled the way the build script compiles them.
cxx="${CXX:-c++}"
# shellcheck disable=SC2206 # the flags are meant to split into words
flags=(${ZELK_CORE_FLAGS:--Og -fno-plt} -ffunction-sections -fdata-sections -fPIC -m64 -Wall -Wextra -I "$root/src" -std=c++20)
units=("$root"/bridge/units/*.cpp)
grep -h '^#include' "${units[@]}" >"$bench/core_all.cpp"
core_one=() core_split=() core_split_wall=()
for _ in $(seq "$reps"); do
  read -r c _ < <(measure "$cxx" "${flags[@]}" -c "$bench/core_all.cpp" -o "$bench/core_all.o")
  core_one+=("$c")
  start=$(date +%s.%N)
  pids=()
  for unit in "${units[@]}"; do
    name=$(basename "$unit" .cpp)
    measure "$cxx" "${flags[@]}" -c "$unit" -o "$bench/$name.o" >"$bench/unit-$name.time" &
    pids+=($!)
  done
  wait "${pids[@]}"
  core_split+=("$(cat "$bench"/unit-*.time | awk '{ s += $1 } END { print s }')")
  rm -f "$bench"/unit-*.time
  core_split_wall+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')")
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
printf '%-34s %9s   (wall %s)\n' "C++ core as bridge/units (cpu)" \
  "$(median "${core_split[@]}")" "$(median "${core_split_wall[@]}")"
