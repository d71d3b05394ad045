//! Compiles the C++ core (every `.cpp` under `src/`) and the tool's C++
//! program (the `.cpp` files beside this script but the CMake build's two
//! mains) into one static library, whose `zelk_expand_main` the two Rust
//! binaries call. The same sources as the CMake build's `zelk-expand`.
//!
//! cc names an object after its source's file name alone when the path
//! leads out of the package, and the core has files of the same name in
//! different directories; so each source is compiled through a one-line
//! file in OUT_DIR named after its whole path.

use std::path::{Path, PathBuf};
use std::{env, fs};

fn main() {
    let tool = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let root = tool.join("..").join("..");
    let src = root.join("src");
    // New and removed files count too: cargo scans the directories whole.
    println!("cargo:rerun-if-changed={}", src.display());
    println!("cargo:rerun-if-changed={}", tool.display());

    let mut files = Vec::new();
    collect_sources(&src, &mut files);
    for entry in read_dir(&tool) {
        let name = entry.file_name().map(|n| n.to_string_lossy().into_owned());
        if let Some(name) = name {
            if name.ends_with(".cpp") && !name.ends_with("main.cpp") {
                files.push(entry);
            }
        }
    }
    files.sort();
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR")).join("sources");
    fs::create_dir_all(&out_dir).unwrap_or_else(|e| panic!("{}: {e}", out_dir.display()));
    let units: Vec<PathBuf> = files
        .iter()
        .map(|file| {
            let file = file
                .canonicalize()
                .unwrap_or_else(|e| panic!("{}: {e}", file.display()));
            let name = file
                .strip_prefix(root.canonicalize().expect("the workspace root"))
                .unwrap_or(&file)
                .to_string_lossy()
                .replace(['/', '\\', '-'], "_");
            let unit = out_dir.join(name);
            let text = format!("#include \"{}\"\n", file.display()).replace('\\', "/");
            // Rewritten only on change, so the objects stay up to date.
            if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
                fs::write(&unit, text).unwrap_or_else(|e| panic!("{}: {e}", unit.display()));
            }
            unit
        })
        .collect();

    let mut build = cc::Build::new();
    build.cpp(true);
    let std_flag = if build.get_compiler().is_like_msvc() {
        "/std:c++20"
    } else {
        "-std=c++20"
    };
    let version = env::var("CARGO_PKG_VERSION").expect("CARGO_PKG_VERSION");
    build
        .include(&src)
        .include(root.join("tools"))
        .flag(std_flag)
        .define("ZELK_EXPAND_VERSION", format!("\"{version}\"").as_str())
        .warnings(true)
        .extra_warnings(true)
        .files(&units)
        .compile("zelk_expand");
}

fn read_dir(dir: &Path) -> Vec<PathBuf> {
    fs::read_dir(dir)
        .unwrap_or_else(|e| panic!("{}: {e}", dir.display()))
        .map(|entry| {
            entry
                .unwrap_or_else(|e| panic!("{}: {e}", dir.display()))
                .path()
        })
        .collect()
}

fn collect_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    for path in read_dir(dir) {
        if path.is_dir() {
            collect_sources(&path, out);
        } else if path.extension().is_some_and(|e| e == "cpp") {
            out.push(path);
        }
    }
}
