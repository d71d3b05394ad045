//! Compiles the C++ core (every `.cpp` under `src/`) into a static library
//! linked into the macro crate. Needs nothing but a C++20 compiler.
//!
//! The core is always optimised: it runs inside rustc on every expansion, and
//! debug builds of it would slow down users' debug builds. The sources are
//! compiled in parallel (cc's own parallelism needs a crate we do without),
//! then archived by cc, which also emits the link lines for libstdc++.

use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::{env, fs, thread};

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let src = root.join("src");
    println!("cargo:rerun-if-changed=src");
    println!("cargo:rerun-if-changed=bridge");

    let mut sources = Vec::new();
    collect_sources(&src, &mut sources);
    sources.sort();

    let mut build = cc::Build::new();
    build.cpp(true);
    let std_flag = if build.get_compiler().is_like_msvc() {
        "/std:c++20"
    } else {
        "-std=c++20"
    };
    build
        .include(&src)
        .flag(std_flag)
        .opt_level(2)
        .debug(false)
        .warnings(true)
        .extra_warnings(true);
    let compiler = build.get_compiler();
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR")).join("core");

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .clamp(1, sources.len().max(1));

    // One translation unit per job, each including a share of the sources:
    // the standard headers are then compiled once per job instead of once per
    // file, which cuts the CPU time of a clean build several times over on a
    // machine with few cores. Dealing the files out in turn spreads the heavy
    // parser files over the units.
    fs::create_dir_all(&out_dir).unwrap_or_else(|e| panic!("{}: {e}", out_dir.display()));
    let mut units = vec![String::new(); jobs];
    for (i, file) in sources.iter().enumerate() {
        units[i % jobs].push_str(&format!("#include \"{}\"\n", file.display()));
    }
    let mut objects = Vec::new();
    let sources: Vec<PathBuf> = units
        .iter()
        .enumerate()
        .map(|(i, text)| {
            let unit = out_dir.join(format!("core_{i}.cpp"));
            // Rewritten only on change, so the objects stay up to date.
            if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
                fs::write(&unit, text).unwrap_or_else(|e| panic!("{}: {e}", unit.display()));
            }
            objects.push(out_dir.join(format!("core_{i}.o")));
            unit
        })
        .collect();

    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                if i >= sources.len() {
                    break;
                }
                if let Err(message) = compile_one(&compiler, &sources[i], &objects[i]) {
                    failures.lock().unwrap().push(message);
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        for message in &failures {
            eprintln!("{message}");
        }
        panic!(
            "failed to compile {} C++ source file(s) of the core",
            failures.len()
        );
    }

    let mut archive = cc::Build::new();
    archive.cpp(true);
    for object in &objects {
        archive.object(object);
    }
    archive.compile("zelk_core");
}

fn collect_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let Ok(entries) = fs::read_dir(&dir) else {
            continue;
        };
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                pending.push(path);
            } else if path.extension().is_some_and(|ext| ext == "cpp") {
                out.push(path);
            }
        }
    }
}

fn compile_one(compiler: &cc::Tool, source: &Path, object: &Path) -> Result<(), String> {
    if let Some(parent) = object.parent() {
        fs::create_dir_all(parent).map_err(|e| format!("{}: {e}", parent.display()))?;
    }
    let mut cmd: Command = compiler.to_command();
    cmd.arg("-c").arg(source).arg("-o").arg(object);
    let output = cmd.output().map_err(|e| {
        format!(
            "cannot run the C++ compiler {}: {e}",
            compiler.path().display()
        )
    })?;
    // Diagnostics of our own code stay visible as cargo warnings.
    for line in String::from_utf8_lossy(&output.stderr).lines() {
        println!("cargo:warning={line}");
    }
    if output.status.success() {
        Ok(())
    } else {
        Err(format!("{} failed to compile", source.display()))
    }
}
