//! Compile-fail cases: every file under ui/ must fail to compile with
//! exactly the diagnostics in its .stderr file; with the `checks` feature,
//! those under ui_checks/ too.

#[test]
fn ui() {
    let t = trybuild::TestCases::new();
    if cfg!(feature = "checks") {
        // The cases of the attributes as pass-throughs do not hold with the
        // checks; every other case still must.
        for case in rust_files("ui") {
            let source = std::fs::read_to_string(&case).expect("a ui case");
            if !source.contains("debug_handler") {
                t.compile_fail(case);
            }
        }
        t.compile_fail("ui_checks/*.rs");
    } else {
        t.compile_fail("ui/**/*.rs");
    }
}

/// The `.rs` files under `dir`, at any depth, in sorted order.
fn rust_files(dir: &str) -> Vec<std::path::PathBuf> {
    let mut files = Vec::new();
    let mut pending = vec![std::path::PathBuf::from(dir)];
    while let Some(dir) = pending.pop() {
        for entry in std::fs::read_dir(&dir).expect("a ui directory") {
            let path = entry.expect("a directory entry").path();
            if path.is_dir() {
                pending.push(path);
            } else if path.extension().is_some_and(|ext| ext == "rs") {
                files.push(path);
            }
        }
    }
    files.sort();
    files
}
