//! The bridge's cheap output path against a token-by-token rebuild of the
//! same output: with `ZELK_MACROS_DEBUG=rebuild-check` every successful derive
//! builds its output both ways and compares kinds, texts, spacing,
//! delimiters, every span (position and hygiene context) and the host's
//! rendering; a difference becomes a compile error. The fixture holds one
//! output of each derive, with the token shapes the cheap path treats
//! specially: joint pairs, lifetimes, literals, raw identifiers, copies of
//! input groups, and items made by `macro_rules!` (spans of another context).

use std::fs;
use std::path::Path;
use std::process::Command;

const FIXTURE: &str = r##"
#![allow(dead_code)]
use serde::Deserialize;
use zelk::extract::rejection::MissingExtension;
use zelk::extract::{Extension, Json, State};
use zelk_macros::{FromRef, FromRequest, FromRequestParts, TypedPath};

#[derive(Clone)]
pub struct Pool;

#[derive(Clone, FromRef)]
pub struct AppState {
    pub pool: Pool,
    pub name: &'static str,
    pub pair: (u8, ::std::vec::Vec<(u16, char)>),
    pub r#type: u32,
    #[from_ref(skip)]
    pub skipped: String,
}

#[derive(FromRef)]
pub struct Tuple(pub Pool, pub [u8; 4]);

#[derive(FromRequestParts)]
pub struct Context {
    pub state: State<AppState>,
    pub pool: Option<Extension<Pool>>,
    pub other: Result<Extension<u32>, MissingExtension>,
}

#[derive(Deserialize)]
pub struct Payload {
    pub name: String,
}

#[derive(FromRequest)]
pub struct Create {
    pub state: State<AppState>,
    #[from_request(via(Json))]
    pub payload: Payload,
}

#[derive(Deserialize, FromRequest)]
#[from_request(via(Json))]
pub enum Command {
    Start,
}

#[derive(TypedPath, Deserialize)]
#[typed_path("/users/:id/files/*rest")]
pub struct UserFile {
    pub id: u32,
    pub rest: String,
}

#[derive(TypedPath, Deserialize)]
#[typed_path("/tuple/:a")]
pub struct TuplePath(pub u64);

#[derive(TypedPath)]
#[typed_path("/unit")]
pub struct UnitPath;

macro_rules! make_state {
    ($name:ident, $ty:ty) => {
        #[derive(FromRef)]
        pub struct $name {
            pub made: $ty,
            pub here: i64,
        }
    };
}

make_state!(MadeState, Vec<Pool>);
"##;

/// Derives that succeed in the fixture (each prints one line when checked).
const DERIVES: usize = 9;

#[test]
fn cheap_rebuild_matches_token_by_token_rebuild() {
    let manifest = Path::new(env!("CARGO_MANIFEST_DIR"));
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("rebuild-check");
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
        "[package]\nname = \"rebuild_check\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\
         publish = false\n\n[lib]\npath = \"src/lib.rs\"\n\n[dependencies]\n\
         zelk_macros = {{ path = {:?} }}\nzelk = {{ path = {:?} }}\n\
         zelk_extra = {{ path = {:?} }}\n\
         serde = {{ version = \"1.0.152\", features = [\"derive\"] }}\n\n[workspace]\n",
        dep("../.."),
        dep("../zelk"),
        dep("../zelk_extra"),
    );
    fs::write(dir.join("Cargo.toml"), cargo_toml).unwrap();
    fs::write(dir.join("src/lib.rs"), FIXTURE).unwrap();
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let output = Command::new(cargo)
        .args(["build", "--quiet", "--color=never"])
        .current_dir(&dir)
        .env(
            "CARGO_TARGET_DIR",
            Path::new(env!("CARGO_TARGET_TMPDIR")).join("rebuild-check-target"),
        )
        .env("ZELK_MACROS_DEBUG", "rebuild-check")
        .output()
        .expect("run cargo");
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(
        output.status.success(),
        "the fixture should compile:\n{stderr}"
    );
    let checked: Vec<usize> = stderr
        .lines()
        .filter_map(|line| line.strip_prefix("zelk_macros rebuild check: "))
        .map(|rest| {
            rest.trim_end_matches(" trees identical")
                .parse()
                .expect("tree count")
        })
        .collect();
    assert_eq!(checked.len(), DERIVES, "{stderr}");
    // Every output has real content to compare, not just a few trees.
    assert!(checked.iter().all(|&trees| trees >= 20), "{checked:?}");
}
