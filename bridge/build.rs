//! Compiles the C++ core (`src/`) into a static library linked into the
//! macro crate. Needs nothing but a C++20 compiler.
//!
//! The core is compiled as the fixed unity unit of `bridge/units/`, which
//! includes every `.cpp` file of the core, so the standard headers and the
//! inline library code the sources share are compiled once. One unit costs
//! the least compile in all, and a single compiler process stays within the
//! job cargo's jobserver gave this build script, so cc needs no jobserver
//! client of its own. cc runs the compiler with its own flags, object names
//! and runtime for each compiler family.
//!
//! The core is optimised whatever the profile: it runs inside rustc on every
//! expansion (see `GNU_OPT_LEVEL`).

use std::ffi::OsString;
use std::path::PathBuf;
use std::process::Stdio;
use std::{env, fs};

/// The compilers the core supports, for the messages.
const NEEDS: &str = "zelk_macros needs a C++20 compiler \
    (g++ 11+, clang 14+, MSVC 19.29+ / Visual Studio 2019 16.11+)";

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let src = root.join("src");
    let units_dir = root.join("bridge").join("units");
    // The compilers read every file under src/ that a unit includes.
    println!("cargo:rerun-if-changed=src");
    println!("cargo:rerun-if-changed=bridge/units");
    track_compiler_settings();

    let mut units: Vec<PathBuf> = fs::read_dir(&units_dir)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", units_dir.display())))
        .flatten()
        .map(|entry| entry.path())
        .filter(|path| path.extension().is_some_and(|ext| ext == "cpp"))
        .collect();
    units.sort();

    let mut build = cc::Build::new();
    build.cpp(true).include(&src).files(&units);
    if let Some(compiler) = fallback_compiler() {
        build.compiler(compiler);
    }
    let msvc = build.get_compiler().is_like_msvc();
    if msvc {
        // /O2 for speed (cc's level 1 is /O1, for size); /EHsc: the core
        // throws and catches internally.
        build.flag("/std:c++20").flag("/EHsc").opt_level(2);
    } else {
        // Before CXXFLAGS, which may override it.
        build.flag("-std=c++20").opt_level_str(GNU_OPT_LEVEL);
    }
    // Calls into the C++ runtime through the GOT: no slower to run, and a
    // little cheaper to compile.
    build.use_plt(false);
    build.debug(false).warnings(true).extra_warnings(true);
    let compiler = build.get_compiler();
    check_compiler(&compiler, msvc);
    // libc++ from the flags; libstdc++ from its archive where that is
    // sound; else the link cc writes.
    let static_stdlib = if links_libcxx(&compiler) {
        build.cpp_link_stdlib("c++");
        None
    } else {
        let dir = static_libstdcxx(&compiler);
        if dir.is_some() {
            build.cpp_link_stdlib(None);
        }
        dir
    };

    // A symbol the macro library leaves undefined (a C++ runtime other than
    // the one the core was compiled for) is then a link error that names
    // it, not a library rustc cannot load ("can't find crate").
    let target = env::var("TARGET").unwrap_or_default();
    if !msvc && (target.contains("linux") || target.contains("freebsd")) {
        println!("cargo:rustc-link-arg=-Wl,-z,defs");
    }

    if build.try_compile("zelk_core").is_err() {
        // The probe passed, so the compiler is new enough: the cause is in
        // its errors (or in CXXFLAGS).
        fail(&format!(
            "the C++ core of zelk_macros failed to compile with `{}` and the flags of the \
             `running:` lines above; its errors are the `cargo:warning=` lines",
            compiler.path().display()
        ));
    }
    // After the core (which cc has just named), so that the linker resolves
    // the core's references from it.
    if let Some(dir) = static_stdlib {
        println!("cargo:rustc-link-search=native={}", dir.display());
        println!("cargo:rustc-link-lib=static=stdc++");
    }
}

/// The optimisation level of GCC and Clang (Clang reads -Og as -O1). A
/// user's clean build pays for the core's compile, every expansion for the
/// code it gets: -Og compiles for little more than -O0 and runs each derive
/// about three times faster, far below what rustc spends on the derive's
/// output anyway; -O1 costs much more to compile for little more speed (see
/// bridge/README.md for the figures).
const GNU_OPT_LEVEL: &str = "g";

/// The names cc reads a setting `var` under, in the order it looks
/// (`VAR_<target>`, `VAR_<target_with_underscores>`, `HOST_VAR`/`TARGET_VAR`,
/// `VAR`).
fn setting_names(var: &str) -> [String; 5] {
    let target = env::var("TARGET").unwrap_or_default();
    [
        format!("{var}_{target}"),
        format!("{var}_{}", target.replace('-', "_")),
        format!("HOST_{var}"),
        format!("TARGET_{var}"),
        var.to_string(),
    ]
}

/// Whether the user sets `var` in any of the forms cc reads.
fn setting_given(var: &str) -> bool {
    setting_names(var)
        .iter()
        .any(|name| env::var_os(name).is_some())
}

/// The environment cc reads to pick and drive the compiler, in every form,
/// so that a changed setting rebuilds.
fn track_compiler_settings() {
    for var in ["CXX", "CXXFLAGS", "CXXSTDLIB", "AR", "CRATE_CC_NO_DEFAULTS"] {
        for name in setting_names(var) {
            println!("cargo:rerun-if-env-changed={name}");
        }
    }
}

/// For a native build without `CXX` on a system whose `c++` is missing:
/// `clang++`, else `g++`, where cc would only try `c++`. None leaves the
/// choice to cc (which the compiler check then reports if it fails).
fn fallback_compiler() -> Option<PathBuf> {
    let target = env::var("TARGET").unwrap_or_default();
    let host = env::var("HOST").unwrap_or_default();
    if setting_given("CXX")
        || target != host
        || target.contains("windows")
        || target.contains("apple")
    {
        return None;
    }
    if find_in_path("c++").is_some() {
        return None;
    }
    ["clang++", "g++"]
        .iter()
        .find_map(|name| find_in_path(name))
}

fn find_in_path(name: &str) -> Option<PathBuf> {
    let path: OsString = env::var_os("PATH")?;
    env::split_paths(&path)
        .map(|dir| dir.join(name))
        .find(|file| file.is_file())
}

/// Whether the compiler links libc++ rather than libstdc++: asked for in
/// the flags (`-stdlib=libc++`), and not overridden by `CXXSTDLIB`.
fn links_libcxx(compiler: &cc::Tool) -> bool {
    !setting_given("CXXSTDLIB")
        && compiler
            .args()
            .iter()
            .any(|arg| arg == "-stdlib=libc++" || arg == "--stdlib=libc++")
}

/// The directory of the libstdc++ archive to link the core's runtime from,
/// where that is sound: on GNU/Linux, a GCC or Clang compiler on libstdc++
/// (`links_libcxx` said no), no `CXXSTDLIB` (which asks for the link cc
/// writes, a shared `stdc++`), and the compiler knowing an archive. rustc
/// does not load libstdc++.so itself, so with the shared library every
/// rustc that expands a macro pays for loading and relocating it; from the
/// archive, only the members the core uses are linked in, and rustc's
/// version script keeps them out of the library's exports. None (the shared
/// link) wherever any of it does not hold, the probe's failures included.
fn static_libstdcxx(compiler: &cc::Tool) -> Option<PathBuf> {
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let target_env = env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default();
    if os != "linux"
        || target_env != "gnu"
        || !(compiler.is_like_gnu() || compiler.is_like_clang())
        || setting_given("CXXSTDLIB")
    {
        return None;
    }
    // The compiler prints the archive's path where it has one, else the
    // bare name.
    let output = compiler
        .to_command()
        .arg("-print-file-name=libstdc++.a")
        .stdin(Stdio::null())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .output()
        .ok()?;
    if !output.status.success() {
        return None;
    }
    let printed = String::from_utf8(output.stdout).ok()?;
    let archive = PathBuf::from(printed.lines().next()?);
    if !archive.is_absolute() || !archive.is_file() {
        return None;
    }
    // The archive is linked into the library: an updated one reruns this
    // script, and so relinks it.
    println!("cargo:rerun-if-changed={}", archive.display());
    archive.parent().map(PathBuf::from)
}

/// Compiles the core's compiler check (`src/lib/compiler.hpp`) with the
/// flags of the units (the include directory among them), so that a missing
/// or too old compiler gets one message instead of a unit's worth of errors.
fn check_compiler(compiler: &cc::Tool, msvc: bool) {
    let out = PathBuf::from(env::var_os("OUT_DIR").expect("set by cargo"));
    let probe = out.join("compiler_check.cpp");
    if let Err(e) = fs::write(&probe, "#include \"lib/compiler.hpp\"\n") {
        fail(&format!("cannot write {}: {e}", probe.display()));
    }
    let mut cmd = compiler.to_command();
    if msvc {
        cmd.arg("/Zs");
    } else {
        cmd.arg("-fsyntax-only");
    }
    cmd.arg(&probe)
        .stdin(Stdio::null())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped());
    let name = compiler.path().display();
    match cmd.output() {
        Err(e) if e.kind() == std::io::ErrorKind::NotFound => {
            let tried = if setting_given("CXX") {
                format!("`{name}` (named by CXX) was not found")
            } else {
                "none was found (tried c++, clang++, g++)".to_string()
            };
            fail(&format!(
                "{NEEDS}, and {tried}: install one, or name it with the CXX environment variable"
            ));
        }
        Err(e) => fail(&format!("cannot run the C++ compiler `{name}`: {e}")),
        Ok(output) if !output.status.success() => {
            let mut said = String::from_utf8_lossy(&output.stderr).into_owned();
            said.push_str(&String::from_utf8_lossy(&output.stdout));
            let lines = || said.lines().map(str::trim).filter(|line| !line.is_empty());
            let first = lines()
                .find(|line| line.contains("error"))
                .or_else(|| lines().next())
                .unwrap_or("no message");
            fail(&format!(
                "{NEEDS}; `{name}` is not one (it says: {first}). \
                 Name another with the CXX environment variable"
            ));
        }
        Ok(_) => {}
    }
}

/// The build's one error message, without a panic's backtrace.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1);
}
