//! Compile-fail cases: every file under ui/ must fail to compile with
//! exactly the diagnostics in its .stderr file.

#[test]
fn ui() {
    let t = trybuild::TestCases::new();
    t.compile_fail("ui/**/*.rs");
}
