//! Compiles the C++ core, as the macro crate's unity units (`bridge/units`),
//! and the tool's C++ program (the `.cpp` files beside this script but the
//! CMake build's two mains) into one static library, whose
//! `zelk_expand_main` the two Rust binaries call: the same sources as the
//! CMake build's `zelk-expand`.

use std::path::{Path, PathBuf};
use std::{env, fs};

fn main() {
    let tool = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let root = tool.join("..").join("..");
    // New and removed files count too: cargo scans the directories whole.
    for dir in [
        root.join("src"),
        root.join("bridge").join("units"),
        tool.clone(),
    ] {
        println!("cargo:rerun-if-changed={}", dir.display());
    }

    let mut files = cpp_files(&root.join("bridge").join("units"));
    files.extend(
        cpp_files(&tool)
            .into_iter()
            .filter(|f| !f.to_string_lossy().ends_with("main.cpp")),
    );

    let mut build = cc::Build::new();
    build.cpp(true);
    if build.get_compiler().is_like_msvc() {
        build.flag("/std:c++20").flag("/EHsc");
    } else {
        build.flag("-std=c++20");
    }
    let version = env::var("CARGO_PKG_VERSION").expect("set by cargo");
    build
        .include(root.join("src"))
        .include(root.join("tools"))
        .define("ZELK_EXPAND_VERSION", format!("\"{version}\"").as_str())
        .warnings(true)
        .extra_warnings(true)
        .files(&files);
    if build.try_compile("zelk_expand").is_err() {
        eprintln!(
            "error: zelk-expand needs a C++20 compiler (g++ 11+, clang 14+, MSVC 19.29+); \
             name one with CXX"
        );
        std::process::exit(1);
    }
}

/// The `.cpp` files of `dir`, sorted.
fn cpp_files(dir: &Path) -> Vec<PathBuf> {
    let mut files: Vec<PathBuf> = match fs::read_dir(dir) {
        Ok(entries) => entries
            .flatten()
            .map(|entry| entry.path())
            .filter(|path| path.extension().is_some_and(|ext| ext == "cpp"))
            .collect(),
        Err(e) => {
            eprintln!("error: cannot read {}: {e}", dir.display());
            std::process::exit(1);
        }
    };
    files.sort();
    files
}
