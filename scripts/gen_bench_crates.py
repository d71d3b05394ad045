#!/usr/bin/env python3
"""Writes the two crates that scripts/bench.sh checks: N application-state
structs of five fields each, once with #[derive(FromRef)] and once with the
derive's expansion written out by hand.

usage: gen_bench_crates.py OUT_DIR REPO_ROOT [N]
"""
import os
import sys

FIELDS = [
    ("pool", "Pool", False),
    ("config", "::std::sync::Arc<Config>", False),
    ("name", "&'static str", True),
    ("retries", "u32", False),
    ("label", "String", False),
]

PRELUDE = """\
#![allow(dead_code)]

#[derive(Clone)]
pub struct Pool;

#[derive(Clone)]
pub struct Config;
"""


def struct(i, derive):
    lines = []
    if derive:
        lines.append("#[derive(::zelk_macros::FromRef)]")
    lines.append(f"pub struct State{i} {{")
    lines += [f"    pub {name}: {ty}," for name, ty, _ in FIELDS]
    lines.append("}")
    return "\n".join(lines) + "\n"


def impls(i):
    out = []
    for name, ty, is_ref in FIELDS:
        body = f"state.{name}" if is_ref else f"state.{name}.clone()"
        out.append(
            "#[allow(clippy::clone_on_copy, clippy::clone_on_ref_ptr, noop_method_call)]\n"
            f"impl ::zelk::extract::FromRef<State{i}> for {ty} {{\n"
            f"    fn from_ref(state: &State{i}) -> Self {{\n"
            f"        {body}\n"
            "    }\n"
            "}\n"
        )
    return "".join(out)


def write_crate(path, name, root, derive, n):
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    deps = f'zelk = {{ path = "{root}/e2e/zelk" }}\n'
    if derive:
        deps += f'zelk_macros = {{ path = "{root}" }}\n'
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write(
            f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\n'
            f"publish = false\n\n[dependencies]\n{deps}\n[workspace]\n"
        )
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write(PRELUDE)
        for i in range(n):
            f.write("\n" + struct(i, derive))
            if not derive:
                f.write(impls(i))


def main():
    out, root = sys.argv[1], os.path.abspath(sys.argv[2])
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    write_crate(os.path.join(out, "derived"), "bench_derived", root, True, n)
    write_crate(os.path.join(out, "handwritten"), "bench_handwritten", root, False, n)


if __name__ == "__main__":
    main()
