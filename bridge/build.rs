//! Compiles the C++ core (every `.cpp` under `src/`) into a static library
//! linked into the macro crate. Needs nothing but a C++20 compiler.
//!
//! The sources are compiled as a few unity units (one source including a
//! group of `.cpp` files), so the standard headers and the inline library
//! code they bring are compiled once per unit instead of once per file. The
//! groups are fixed in `bridge/units.txt`, one table per range of job
//! counts: a build with one job compiles everything as one unit, any other
//! build the table for its job count (`NUM_JOBS`), and the tests compile
//! them all. The units' compilers run
//! side by side as child processes of this script (cc's own parallelism needs
//! a crate we do without); cc then archives them and emits the link lines for
//! libstdc++.
//!
//! The bridge's per-tree Rust code (`bridge/tokens`) is compiled here too,
//! by the same rustc, as an optimised library the crate links (see
//! `bridge/tokens/mod.rs`); it compiles beside the C++ units. If that fails
//! for any reason, the crate compiles the same code as a module instead.
//!
//! The core is always optimised, at -O1: it runs inside rustc on every
//! expansion, and -O1 costs about 60% of the compile time of -O2 for an
//! expansion within a few percent of it. (Leaving out GCC's points-to
//! analysis and loop header copying saves about 6% of the compile, but costs
//! 4-6% more instructions per derive inside rustc, so they stay.)

use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::{env, fs, thread};

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let src = root.join("src");
    let table_path = root.join("bridge").join("units.txt");
    println!("cargo:rerun-if-changed=src");
    println!("cargo:rerun-if-changed=bridge");

    let mut sources = Vec::new();
    collect_sources(&src, &mut sources);
    // By the text of the path, as CMake's unity check sorts them.
    sources.sort_by(|a, b| a.to_string_lossy().cmp(&b.to_string_lossy()));

    let table =
        fs::read_to_string(&table_path).unwrap_or_else(|e| panic!("{}: {e}", table_path.display()));
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1);
    // Units are named after their table, so that the tests can tell which
    // dealing a build used.
    let (name, groups) = match choose_table(&parse_tables(&table), jobs) {
        Some((min_jobs, units)) => (min_jobs.to_string(), deal(&src, &sources, units)),
        None => ("ALL".to_string(), vec![sources.clone()]),
    };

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
        .opt_level(1)
        // Calls into libstdc++ through the GOT: no slower to run, and in
        // our measurements a little cheaper to compile.
        .use_plt(false)
        .debug(false)
        .warnings(true)
        .extra_warnings(true);
    let compiler = build.get_compiler();
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR")).join("core");
    fs::create_dir_all(&out_dir).unwrap_or_else(|e| panic!("{}: {e}", out_dir.display()));

    // Numbered by their line in the table, as CMake numbers them, with lines
    // that got no file skipped.
    let units: Vec<(PathBuf, PathBuf)> = groups
        .iter()
        .enumerate()
        .filter(|(_, files)| !files.is_empty())
        .map(|(i, files)| {
            let text: String = files
                .iter()
                .map(|file| format!("#include \"{}\"\n", file.display()))
                .collect();
            let stem = if name == "ALL" {
                "core_ALL".to_string()
            } else {
                format!("core_{name}_{i}")
            };
            let unit = out_dir.join(format!("{stem}.cpp"));
            // Rewritten only on change, so the objects stay up to date.
            if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
                fs::write(&unit, text).unwrap_or_else(|e| panic!("{}: {e}", unit.display()));
            }
            (unit, out_dir.join(format!("{stem}.o")))
        })
        .collect();
    // A reused build directory may hold the units of an earlier dealing:
    // remove them, so that what is there is what this build compiles.
    if let Ok(entries) = fs::read_dir(&out_dir) {
        for entry in entries.flatten() {
            let path = entry.path();
            if !units
                .iter()
                .any(|(unit, object)| *unit == path || *object == path)
            {
                let _ = fs::remove_file(&path);
            }
        }
    }

    let tokens = start_tokens_library(&root);

    // All units at once, each compiler's diagnostics into a file beside its
    // object (read when it is done, so no pipe can fill up and stall it).
    let mut running = Vec::new();
    for (unit, object) in &units {
        running.push(start_one(&compiler, unit, object));
    }
    let mut failures = Vec::new();
    for ((unit, object), child) in units.iter().zip(running) {
        if let Err(message) = finish_one(child, unit, object) {
            failures.push(message);
        }
    }
    if !failures.is_empty() {
        for message in &failures {
            eprintln!("{message}");
        }
        panic!(
            "failed to compile {} C++ unit(s) of the core",
            failures.len()
        );
    }

    println!("cargo:rustc-check-cfg=cfg(zelk_tokens_library)");
    if let Some(dir) = tokens.and_then(finish_tokens_library) {
        println!("cargo:rustc-link-search=crate={}", dir.display());
        println!("cargo:rustc-cfg=zelk_tokens_library");
    }

    let mut archive = cc::Build::new();
    archive.cpp(true);
    for (_, object) in &units {
        archive.object(object);
    }
    archive.compile("zelk_core");
}

/// The tables of `units.txt`: each `[N]` line and the lines after it that
/// name directories, comments and blank lines dropped.
fn parse_tables(text: &str) -> Vec<(usize, Vec<Vec<&str>>)> {
    let mut tables: Vec<(usize, Vec<Vec<&str>>)> = Vec::new();
    for line in text.lines() {
        let line = line.split('#').next().unwrap_or("").trim();
        if let Some(jobs) = line.strip_prefix('[').and_then(|l| l.strip_suffix(']')) {
            let jobs = jobs
                .trim()
                .parse()
                .unwrap_or_else(|_| panic!("units.txt: `{line}` is not `[N]`"));
            tables.push((jobs, Vec::new()));
        } else if !line.is_empty() {
            match tables.last_mut() {
                Some((_, units)) => units.push(line.split_whitespace().collect()),
                None => panic!("units.txt: `{line}` comes before any `[N]`"),
            }
        }
    }
    tables
}

/// The last table meant for at most `jobs` jobs; none for a single job.
fn choose_table<'a>(
    tables: &'a [(usize, Vec<Vec<&'a str>>)],
    jobs: usize,
) -> Option<(usize, &'a [Vec<&'a str>])> {
    if jobs <= 1 {
        return None;
    }
    tables
        .iter()
        .rev()
        .find(|(min_jobs, units)| *min_jobs <= jobs && !units.is_empty())
        .map(|(min_jobs, units)| (*min_jobs, units.as_slice()))
}

/// Each source to the first unit listing it (as `dir/file.cpp` under `src`),
/// else to the first listing its top directory, else to the first unit.
fn deal(src: &Path, sources: &[PathBuf], table: &[Vec<&str>]) -> Vec<Vec<PathBuf>> {
    let mut groups = vec![Vec::new(); table.len().max(1)];
    for file in sources {
        let parts: Vec<&str> = file
            .strip_prefix(src)
            .map(|rel| rel.iter().filter_map(|c| c.to_str()).collect())
            .unwrap_or_default();
        let rel = parts.join("/");
        let top = parts.first().copied().unwrap_or("");
        let unit = table
            .iter()
            .position(|entries| entries.contains(&rel.as_str()))
            .or_else(|| table.iter().position(|entries| entries.contains(&top)))
            .unwrap_or(0);
        groups[unit].push(file.clone());
    }
    groups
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

fn start_one(
    compiler: &cc::Tool,
    source: &Path,
    object: &Path,
) -> Result<std::process::Child, String> {
    let log = diagnostics_file(object);
    let stderr = fs::File::create(&log).map_err(|e| format!("{}: {e}", log.display()))?;
    let mut cmd: Command = compiler.to_command();
    cmd.arg("-c")
        .arg(source)
        .arg("-o")
        .arg(object)
        .stdout(Stdio::null())
        .stderr(stderr);
    cmd.spawn().map_err(|e| {
        format!(
            "cannot run the C++ compiler {}: {e}",
            compiler.path().display()
        )
    })
}

fn finish_one(
    child: Result<std::process::Child, String>,
    source: &Path,
    object: &Path,
) -> Result<(), String> {
    let status = child?
        .wait()
        .map_err(|e| format!("{}: {e}", source.display()))?;
    // Diagnostics of our own code stay visible as cargo warnings.
    let log = diagnostics_file(object);
    if let Ok(text) = fs::read(&log) {
        for line in String::from_utf8_lossy(&text).lines() {
            println!("cargo:warning={line}");
        }
    }
    let _ = fs::remove_file(&log);
    if status.success() {
        Ok(())
    } else {
        Err(format!("{} failed to compile", source.display()))
    }
}

fn diagnostics_file(object: &Path) -> PathBuf {
    object.with_extension("log")
}

/// Starts rustc on `bridge/tokens` as an optimised library in its own
/// directory under OUT_DIR; None where it cannot start (or
/// `ZELK_MACROS_TOKENS=module` asks for the module, as the tests do to lint
/// it with the crate).
fn start_tokens_library(root: &Path) -> Option<(std::process::Child, PathBuf)> {
    println!("cargo:rerun-if-env-changed=ZELK_MACROS_TOKENS");
    if env::var_os("ZELK_MACROS_TOKENS").is_some_and(|v| v == "module") {
        return None;
    }
    let rustc = env::var_os("RUSTC")?;
    let dir = PathBuf::from(env::var_os("OUT_DIR")?).join("tokens");
    let _ = fs::remove_dir_all(&dir);
    fs::create_dir_all(&dir).ok()?;
    let mut cmd = Command::new(rustc);
    // The flags cargo gives this package's own compilation, so that both
    // agree on everything that must match (a sanitizer, say); ours after
    // them, so the library is optimised whatever the profile says.
    if let Ok(flags) = env::var("CARGO_ENCODED_RUSTFLAGS") {
        cmd.args(flags.split('\x1f').filter(|flag| !flag.is_empty()));
    }
    cmd.arg("--crate-name=zelk_macros_tokens")
        .arg("--crate-type=rlib")
        .arg("--edition=2021")
        .arg("--cap-lints=allow")
        .args([
            "-C",
            "opt-level=3",
            "-C",
            "debuginfo=0",
            "-C",
            "embed-bitcode=no",
        ])
        .args(["-C", "codegen-units=1"])
        // Symbols of its own, should two versions of this crate meet.
        .arg(format!(
            "-Cmetadata=zelk_macros-{}",
            env::var("CARGO_PKG_VERSION").unwrap_or_default()
        ))
        .arg("--out-dir")
        .arg(&dir)
        .arg(root.join("bridge").join("tokens").join("mod.rs"))
        .stdout(Stdio::null())
        .stderr(Stdio::null());
    Some((cmd.spawn().ok()?, dir))
}

/// The library's directory once rustc has built it.
fn finish_tokens_library((mut child, dir): (std::process::Child, PathBuf)) -> Option<PathBuf> {
    let built = child.wait().ok()?.success() && dir.join("libzelk_macros_tokens.rlib").is_file();
    built.then_some(dir)
}
