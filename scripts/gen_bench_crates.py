#!/usr/bin/env python3
"""Writes the crates that scripts/bench.sh checks.

Default: N application-state structs of five fields each, once with
#[derive(FromRef)] and once with the derive's expansion written out by hand.

--expansion: the crates of the expansion-cost measurement, N structs of five
fields each in every one:
  fromref_{handwritten,zelk,syn,empty}  #[derive(FromRef)] from zelk_macros,
      from the syn reference derive (bench/syn_ref), from a derive that returns
      nothing (bench/empty_derive) next to the impls written by hand (the
      floor: calling a derive at all), and the impls written by hand alone;
  fromref_{floor,floor_opt,zelk_opt}  bench/floor_derive (the same output
      built straight with the host's constructors: rustc's own cost per
      returned token), unoptimised as in users' debug builds and optimised,
      and zelk_macros with its Rust bridge optimised;
  frp_{handwritten,zelk,empty}  #[derive(FromRequestParts)] likewise (there is
      no syn reference for it).

--handlers: the crates of the debug_handler row, N handlers of five
arguments each in every one:
  handler_plain  the handlers alone;
  handler_passthrough  under #[debug_handler] without the `checks` feature;
  handler_zelk  under #[debug_handler] with it;
  handler_handwritten  the handlers and the checks it writes, by hand.

usage: gen_bench_crates.py [--expansion | --handlers] OUT_DIR REPO_ROOT [N]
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
    """State{i}, under `#[derive(<derive>)]` unless `derive` is None."""
    lines = []
    if derive:
        lines.append(f"#[derive({derive})]")
    lines.append(f"pub struct State{i} {{")
    lines += [f"    pub {name}: {ty}," for name, ty, _ in FIELDS]
    lines.append("}")
    return "\n".join(lines) + "\n"


def impls(i):
    out = []
    for name, ty, is_ref in FIELDS:
        body = f"state.{name}" if is_ref else f"::std::clone::Clone::clone(&state.{name})"
        out.append(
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
            f.write("\n" + struct(i, "::zelk_macros::FromRef" if derive else None))
            if not derive:
                f.write(impls(i))


# The FromRequestParts crates: five extractor fields of the kinds the derive
# writes differently (required, `Option`, `Result`, the state).
FRP_PRELUDE = """\
#![allow(dead_code)]

use zelk::extract::rejection::MissingExtension;
use zelk::extract::{Extension, State};

#[derive(Clone)]
pub struct AppState;

#[derive(Clone)]
pub struct Pool;

#[derive(Clone)]
pub struct Config;

#[derive(Clone)]
pub struct User;

#[derive(Clone)]
pub struct Label;
"""

FRP_FIELDS = [
    ("state", "State<AppState>", "required"),
    ("pool", "Extension<Pool>", "required"),
    ("config", "Option<Extension<Config>>", "option"),
    ("user", "Result<Extension<User>, MissingExtension>", "result"),
    ("label", "Extension<Label>", "required"),
]

FRP_TAIL = {
    "required": ".map(::std::convert::identity)"
    ".map_err(::zelk::response::IntoResponse::into_response)?",
    "option": ".ok().map(::std::convert::identity)",
    "result": ".map(::std::convert::identity)",
}


def frp_struct(i, derive):
    lines = [f"#[derive({derive})]"] if derive else []
    lines.append(f"pub struct Ctx{i} {{")
    lines += [f"    pub {name}: {ty}," for name, ty, _ in FRP_FIELDS]
    lines.append("}")
    return "\n".join(lines) + "\n"


def frp_impl(i):
    """What zelk_macros' FromRequestParts writes for Ctx{i}, by hand."""
    fields = "".join(
        f"            {name}: {{\n"
        "                ::zelk::extract::FromRequestParts::from_request_parts(parts, "
        "::std::convert::identity(state),)"
        f".await{FRP_TAIL[kind]}\n"
        "            },\n"
        for name, _, kind in FRP_FIELDS
    )
    return (
        "#[::zelk::async_trait]\n"
        "#[automatically_derived]\n"
        f"impl<> ::zelk::extract::FromRequestParts<AppState> for Ctx{i} where {{\n"
        "    type Rejection = ::zelk::response::Response;\n"
        "    async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, "
        "state: &AppState,) -> ::std::result::Result<Self, Self::Rejection> {\n"
        "        ::std::result::Result::Ok(Self {\n"
        f"{fields}"
        "        })\n"
        "    }\n"
        "}\n"
    )


# variant -> (dependency line, derive path); neither for the hand-written impls
FROM_REF_VARIANTS = {
    "handwritten": (None, None),
    "zelk": ('zelk_macros = {{ path = "{root}" }}', "::zelk_macros::FromRef"),
    "syn": ('syn_ref = {{ path = "{root}/bench/syn_ref" }}', "::syn_ref::FromRef"),
    "empty": ('empty_derive = {{ path = "{root}/bench/empty_derive" }}', "::empty_derive::FromRef"),
    "floor": ('floor_derive = {{ path = "{root}/bench/floor_derive" }}', "::floor_derive::FromRef"),
    "floor_opt": ('floor_derive = {{ path = "{root}/bench/floor_derive" }}', "::floor_derive::FromRef"),
    "zelk_opt": ('zelk_macros = {{ path = "{root}" }}', "::zelk_macros::FromRef"),
}
# Variants whose derive is built optimised, to tell the host's cost from the
# unoptimised Rust that users' debug builds run.
OPTIMISED = {"floor_opt": "floor_derive", "zelk_opt": "zelk_macros"}
FRP_VARIANTS = {
    "handwritten": (None, None),
    "zelk": ('zelk_macros = {{ path = "{root}" }}', "::zelk_macros::FromRequestParts"),
    "empty": (
        'empty_derive = {{ path = "{root}/bench/empty_derive" }}',
        "::empty_derive::FromRequestParts",
    ),
}


def write_variant(path, name, root, dep, body, optimised=None):
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    deps = f'zelk = {{ path = "{root}/e2e/zelk" }}\n'
    if dep:
        deps += dep.format(root=root) + "\n"
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write(
            f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\n'
            f"publish = false\n\n[dependencies]\n{deps}\n[workspace]\n"
        )
        if optimised:
            f.write(f"\n[profile.dev.package.{optimised}]\nopt-level = 3\n")
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write(body)


def write_expansion_crates(out, root, n):
    for variant, (dep, derive) in FROM_REF_VARIANTS.items():
        body = PRELUDE
        for i in range(n):
            body += "\n" + struct(i, derive)
            if variant in ("handwritten", "empty"):
                body += impls(i)
        write_variant(
            os.path.join(out, f"fromref_{variant}"),
            f"bench_fromref_{variant}",
            root,
            dep,
            body,
            OPTIMISED.get(variant),
        )
    for variant, (dep, derive) in FRP_VARIANTS.items():
        body = FRP_PRELUDE
        for i in range(n):
            body += "\n" + frp_struct(i, derive)
            if variant in ("handwritten", "empty"):
                body += frp_impl(i)
        write_variant(os.path.join(out, f"frp_{variant}"), f"bench_frp_{variant}", root, dep, body)


HANDLER_PRELUDE = """#![allow(dead_code, clippy::unused_async)]
use zelk::extract::{Extension, Json, Path, State};

#[derive(Clone)]
pub struct AppState;
#[derive(Clone)]
pub struct User(pub u64);
#[derive(Clone)]
pub struct Role(pub u8);
"""
HANDLER_ARGS = [
    ("Path(id)", "Path<u32>"),
    ("State(_state)", "State<AppState>"),
    ("Extension(user)", "Extension<User>"),
    ("Extension(role)", "Extension<Role>"),
    ("Json(body)", "Json<String>"),
]


def handler(i, attr):
    args = ", ".join(f"{pat}: {ty}" for pat, ty in HANDLER_ARGS)
    head = f"{attr}\n" if attr else ""
    return (
        f"{head}pub async fn handler{i}({args}) -> String {{\n"
        '    format!("{id} {} {} {body}", user.0, role.0)\n'
        "}\n"
    )


def handler_checks(i):
    """What #[debug_handler] writes after handler{i} with `checks`, by hand."""
    parts = "".join(f"        parts_extractor::<{ty}>();\n" for _, ty in HANDLER_ARGS[:-1])
    values = ", ".join("value()" for _ in HANDLER_ARGS)
    return (
        "const _: () = {\n"
        "    fn parts_extractor<T: ::zelk::extract::FromRequestParts<AppState>>() {}\n"
        "    fn request_extractor<M, T: ::zelk::extract::FromRequest<AppState, M>>() {}\n"
        "    fn response<T: ::zelk::response::IntoResponse>() {}\n"
        "    fn send_future<F: ::std::marker::Send>(_: F) {}\n"
        "    fn value<T>() -> T { ::std::unimplemented!() }\n"
        "    let _ = || {\n"
        f"{parts}"
        f"        request_extractor::<_, {HANDLER_ARGS[-1][1]}>();\n"
        "        response::<String>();\n"
        f"        send_future(handler{i}({values}));\n"
        "    };\n"
        "};\n"
    )


def write_handler_crates(out, root, n):
    # Formatted with the root by write_variant.
    macros = 'zelk_macros = {{ path = "{root}" }}'
    checked = 'zelk_macros = {{ path = "{root}", features = ["checks"] }}'
    attr = "#[::zelk_macros::debug_handler]"
    variants = {
        "plain": (None, None),
        "passthrough": (macros, attr),
        "zelk": (checked, attr),
        "handwritten": (None, None),
    }
    for variant, (dep, attr) in variants.items():
        body = HANDLER_PRELUDE
        for i in range(n):
            body += "\n" + handler(i, attr)
            if variant == "handwritten":
                body += handler_checks(i)
        write_variant(
            os.path.join(out, f"handler_{variant}"), f"bench_handler_{variant}", root, dep, body
        )


def main():
    args = sys.argv[1:]
    mode = args[0] if args and args[0] in ("--expansion", "--handlers") else None
    if mode:
        args = args[1:]
    out, root = args[0], os.path.abspath(args[1])
    n = int(args[2]) if len(args) > 2 else 1000
    if mode == "--expansion":
        write_expansion_crates(out, root, n)
        return
    if mode == "--handlers":
        write_handler_crates(out, root, n)
        return
    write_crate(os.path.join(out, "derived"), "bench_derived", root, True, n)
    write_crate(os.path.join(out, "handwritten"), "bench_handwritten", root, False, n)


if __name__ == "__main__":
    main()
