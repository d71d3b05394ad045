//! `ZELK_MACROS_DEBUG`: compiles small crates in a subprocess and checks what
//! the derives wrote to standard error. Present with any value (even empty
//! or not UTF-8) means on; each successful derive writes its output's text
//! and a line feed; a failing derive writes nothing.

use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

/// A crate under the test's scratch directory that depends on zelk_macros
/// and the stand-ins. One per test, so tests may run in parallel; they share
/// a target directory, which persists between runs (so the crates need
/// distinct names: cargo tells local packages apart by name, not by path).
struct Fixture {
    dir: PathBuf,
}

impl Fixture {
    fn new(name: &str) -> Fixture {
        let manifest = Path::new(env!("CARGO_MANIFEST_DIR"));
        let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(name);
        fs::create_dir_all(dir.join("src")).unwrap();
        let dep = |rel: &str| {
            manifest
                .join(rel)
                .canonicalize()
                .unwrap()
                .display()
                .to_string()
        };
        let cargo_toml = format!(
            "[package]\nname = \"{}\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\
             publish = false\n\n[lib]\npath = \"src/lib.rs\"\n\n[dependencies]\n\
             zelk_macros = {{ path = {:?} }}\nzelk = {{ path = {:?} }}\n\n[workspace]\n",
            name.replace('-', "_"),
            dep("../.."),
            dep("../zelk"),
        );
        fs::write(dir.join("Cargo.toml"), cargo_toml).unwrap();
        Fixture { dir }
    }

    /// Builds `source` as the crate's lib.rs with the variable set to
    /// `debug` (or removed); returns whether it compiled, and stderr.
    fn build(&self, source: &str, debug: Option<OsString>) -> (bool, String) {
        // A fresh write changes the file's mtime, so cargo always recompiles.
        fs::write(self.dir.join("src/lib.rs"), source).unwrap();
        let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
        let mut cmd = Command::new(cargo);
        cmd.arg("build")
            .arg("--quiet")
            .arg("--color=never")
            .current_dir(&self.dir)
            .env(
                "CARGO_TARGET_DIR",
                Path::new(env!("CARGO_TARGET_TMPDIR")).join("debug-dump-target"),
            )
            .env_remove("ZELK_MACROS_DEBUG");
        if let Some(value) = debug {
            cmd.env("ZELK_MACROS_DEBUG", value);
        }
        let output = cmd.output().expect("run cargo");
        (
            output.status.success(),
            String::from_utf8_lossy(&output.stderr).into_owned(),
        )
    }
}

const GOOD: &str = r#"
use zelk_macros::FromRef;

#[derive(Clone)]
pub struct Pool;

#[derive(FromRef)]
pub struct AppState {
    pub pool: Pool,
    pub name: &'static str,
    #[from_ref(skip)]
    pub inner: u8,
}

#[derive(FromRef)]
pub struct Second(pub Pool);
"#;

const APP_STATE_DUMP: &str = "impl ::zelk::extract::FromRef<AppState> for Pool { fn from_ref(state: &AppState) -> Self { ::std::clone::Clone::clone(&state.pool) } } \
    impl ::zelk::extract::FromRef<AppState> for &'static str { fn from_ref(state: &AppState) -> Self { state.name } }";

const SECOND_DUMP: &str = "impl ::zelk::extract::FromRef<Second> for Pool { fn from_ref(state: &Second) -> Self { ::std::clone::Clone::clone(&state.0) } }";

/// Failing derives next to a successful one, and a derive that succeeds
/// with a compile error inside its output (still dumped).
const MIXED: &str = r#"
use zelk_macros::FromRef;

#[derive(FromRef)]
pub enum NotAStruct {}

#[derive(FromRef)]
pub struct Generic<T> {
    pub value: T,
}

#[derive(FromRef)]
pub struct FieldError {
    #[from_ref(foo)]
    pub value: u8,
}

#[derive(FromRef)]
pub struct Fine {
    pub value: u16,
}
"#;

const FIELD_ERROR_DUMP: &str = "::core::compile_error! { \"expected `skip`\" }";

const FINE_DUMP: &str = "impl ::zelk::extract::FromRef<Fine> for u16 { fn from_ref(state: &Fine) -> Self { ::std::clone::Clone::clone(&state.value) } }";

/// The text without whitespace: the host's rendering spaces and breaks
/// lines as it likes.
fn squeeze(text: &str) -> String {
    text.chars().filter(|c| !c.is_whitespace()).collect()
}

#[test]
fn debug_dump_follows_the_variable() {
    let fixture = Fixture::new("debug-dump-good");
    #[cfg(unix)]
    let not_utf8 = {
        use std::os::unix::ffi::OsStringExt;
        Some(OsString::from_vec(vec![0xff, 0xfe]))
    };
    #[cfg(not(unix))]
    let not_utf8 = Some(OsString::from("x"));

    let cases: Vec<(&str, Option<OsString>, bool)> = vec![
        ("unset", None, false),
        ("empty", Some(OsString::new()), true),
        ("a value", Some(OsString::from("1")), true),
        ("zero still counts", Some(OsString::from("0")), true),
        ("not UTF-8", not_utf8, true),
    ];
    for (name, debug, dumped) in cases {
        let (ok, stderr) = fixture.build(GOOD, debug);
        assert!(ok, "{name}: the fixture should compile:\n{stderr}");
        if !dumped {
            assert_eq!(stderr, "", "{name}: nothing expected on stderr");
            continue;
        }
        // A quiet, clean build writes nothing else: stderr is the two dumps,
        // in expansion order, with no label or separator, each ending in a
        // single line feed.
        assert_eq!(
            squeeze(&stderr),
            squeeze(APP_STATE_DUMP) + &squeeze(SECOND_DUMP),
            "{name}"
        );
        assert!(stderr.starts_with("impl "), "{name}: {stderr:?}");
        assert!(
            stderr.ends_with("}\n") && !stderr.ends_with("\n\n"),
            "{name}: {stderr:?}"
        );
        assert!(!stderr.contains("\n\n"), "{name}: {stderr:?}");
    }
}

#[test]
fn failing_derives_dump_nothing() {
    let fixture = Fixture::new("debug-dump-mixed");
    let (ok, stderr) = fixture.build(MIXED, Some(OsString::new()));
    assert!(!ok, "the fixture should fail:\n{stderr}");
    for message in [
        "expected `struct`",
        "doesn't support generics",
        "expected `skip`",
    ] {
        assert!(stderr.contains(message), "{message}: {stderr}");
    }
    // The diagnostics never show generated code, so every `compile_error!`
    // and `impl` in stderr comes from a dump: only the two successful
    // derives' outputs (rustc's diagnostics may come between them).
    let squeezed = squeeze(&stderr);
    assert_eq!(squeezed.matches("compile_error!").count(), 1, "{stderr}");
    assert_eq!(squeezed.matches("impl::zelk").count(), 1, "{stderr}");
    for dump in [FIELD_ERROR_DUMP, FINE_DUMP] {
        assert!(squeezed.contains(&squeeze(dump)), "{dump}: {stderr}");
    }

    let (ok, stderr) = fixture.build(MIXED, None);
    assert!(!ok);
    let squeezed = squeeze(&stderr);
    assert!(
        !squeezed.contains("compile_error!") && !squeezed.contains("impl::zelk"),
        "{stderr}"
    );
}
