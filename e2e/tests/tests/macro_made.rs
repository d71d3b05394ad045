//! Derive input written by `macro_rules!`: field types, paths, literals and
//! expressions arrive as fragments (`$t:ty`, `$v:path`, `$p:literal`,
//! `$p:expr`), each wrapped in an invisible group, and `$crate` as an
//! identifier. The derives read them as they read the plain source.
#![deny(warnings)]

use std::convert::Infallible;

use serde::Deserialize;
use zelk::async_trait;
use zelk::extract::rejection::MissingExtension;
use zelk::extract::{Extension, FromRef, FromRequestParts, State};
use zelk::http::request::Parts;
use zelk::http::StatusCode;
use zelk::response::{IntoResponse, Response};
use zelk::test_support::{extract, extract_parts, get, route};
use zelk_extra::routing::TypedPath;
use zelk_macros::{FromRef, FromRequest, FromRequestParts, TypedPath};

// ---------------------------------------------------------------------------
// Macro-made variants: fragments in every place a derive reads.

#[derive(Clone, Debug, PartialEq)]
pub struct AppState {
    retries: u8,
}

/// Extracts only with the state `AppState`: a struct holding it compiles only
/// when the derive found `AppState` as its state type.
#[derive(Debug, PartialEq)]
pub struct OnlyAppState(u8);

#[async_trait]
impl FromRequestParts<AppState> for OnlyAppState {
    type Rejection = Infallible;

    async fn from_request_parts(_parts: &mut Parts, state: &AppState) -> Result<Self, Infallible> {
        Ok(OnlyAppState(state.retries))
    }
}

/// Always fails.
#[derive(Debug)]
pub struct Fails;

#[derive(Debug, PartialEq)]
pub struct FailsRejection;

impl IntoResponse for FailsRejection {
    fn into_response(self) -> Response {
        StatusCode::IM_A_TEAPOT.into_response()
    }
}

#[async_trait]
impl<S: Send + Sync> FromRequestParts<S> for Fails {
    type Rejection = FailsRejection;

    async fn from_request_parts(_parts: &mut Parts, _state: &S) -> Result<Self, FailsRejection> {
        Err(FailsRejection)
    }
}

#[derive(Debug, PartialEq)]
pub struct MyRejection(&'static str);

impl From<MissingExtension> for MyRejection {
    fn from(r: MissingExtension) -> Self {
        MyRejection(r.type_name)
    }
}

impl IntoResponse for MyRejection {
    fn into_response(self) -> Response {
        StatusCode::BAD_REQUEST.into_response()
    }
}

pub trait Plugin: Sync {
    fn name(&self) -> &'static str;
}

struct Logger;

impl Plugin for Logger {
    fn name(&self) -> &'static str {
        "logger"
    }
}

static LOGGER: Logger = Logger;

/// One arm per place a fragment goes; the table below writes one struct
/// with each.
macro_rules! made {
    (parts $name:ident { $($field:ident: $t:ty),* $(,)? }) => {
        #[derive(FromRequestParts)]
        pub struct $name { $(pub $field: $t),* }
    };
    (state_arg $name:ident, $s:ty) => {
        #[derive(FromRequestParts)]
        pub struct $name { pub a: State<$s>, pub b: State<AppState>, pub only: OnlyAppState }
    };
    (request $name:ident { $($field:ident: $t:ty),* $(,)? }) => {
        #[derive(FromRequest)]
        pub struct $name { $(pub $field: $t),* }
    };
    (path_literal $name:ident, $p:literal) => {
        #[derive(TypedPath, Deserialize, Debug, PartialEq)]
        #[typed_path($p)]
        pub struct $name { pub id: u32 }
    };
    (path_expr $name:ident, $p:expr, $r:ty) => {
        #[derive(TypedPath, Deserialize, Debug, PartialEq)]
        #[typed_path($p, rejection($r))]
        pub struct $name(pub u32);
    };
    (via $name:ident, $v:path, $r:ty) => {
        #[derive(FromRequestParts, Clone, Debug, PartialEq)]
        #[from_request(via($v), rejection($r))]
        pub struct $name { pub name: String }
    };
    (field_via $name:ident, $v:path) => {
        #[derive(FromRequestParts)]
        pub struct $name { #[from_request(via($v))] pub app: AppState }
    };
    (from_ref $name:ident, $t:ty) => {
        #[derive(FromRef)]
        pub struct $name { pub plugin: &'static $t, pub retries: u8 }
    };
    (plugin_field $name:ident, $t:ty) => {
        #[derive(FromRequestParts)]
        pub struct $name { pub plugin: Extension<&'static $t> }
    };
    // `$crate` paths: in a field type, a container via and rejection, and a
    // typed path's rejection.
    (crate_state $name:ident) => {
        #[derive(FromRequestParts)]
        pub struct $name { pub state: $crate::State<$crate::AppState>, pub only: $crate::OnlyAppState }
    };
    (crate_via $name:ident) => {
        #[derive(FromRequestParts, Clone, Debug, PartialEq)]
        #[from_request(via($crate::Extension), rejection($crate::MyRejection))]
        pub struct $name { pub name: String }
    };
    (crate_path $name:ident, $p:literal) => {
        #[derive(TypedPath, Deserialize, Debug, PartialEq)]
        #[typed_path($p, rejection($crate::PathRejected))]
        pub struct $name { pub id: u32 }
    };
}

made!(parts StateFromField { state: State<AppState>, only: OnlyAppState });
made!(state_arg OneStateTwoWays, AppState);
made!(request Peeled { opt: Option<Fails>, res: Result<Fails, FailsRejection>, state: State<AppState>, only: OnlyAppState });
made!(path_literal LiteralPath, "/users/:id");
made!(path_expr ExprPath, "/items/:id", PathRejected);
made!(via ViaUser, Extension, MyRejection);
made!(via ViaUserQualified, zelk::extract::Extension, MyRejection);
made!(field_via StateFromFieldVia, State);
made!(from_ref PluginState, dyn Plugin + Send);
made!(plugin_field PluginField, dyn Plugin + Send);
made!(crate_state CrateState);
made!(crate_via CrateVia);
made!(crate_path CratePath, "/crate/:id");

#[derive(Debug, PartialEq)]
pub struct PathRejected;

impl From<zelk::extract::rejection::PathRejection> for PathRejected {
    fn from(_: zelk::extract::rejection::PathRejection) -> Self {
        PathRejected
    }
}

impl IntoResponse for PathRejected {
    fn into_response(self) -> Response {
        StatusCode::NOT_FOUND.into_response()
    }
}

#[test]
fn a_ty_fragment_state_field_pins_the_state() {
    let (mut parts, _) = get("/").into_parts();
    let got: StateFromField = extract_parts(&mut parts, &AppState { retries: 4 }).unwrap();
    assert_eq!(got.state.0, AppState { retries: 4 });
    assert_eq!(got.only, OnlyAppState(4));

    // `State<$s>` and `State<AppState>` name one state type.
    let (mut parts, _) = get("/").into_parts();
    let got: OneStateTwoWays = extract_parts(&mut parts, &AppState { retries: 3 }).unwrap();
    assert_eq!(
        (got.a.0, got.b.0),
        (AppState { retries: 3 }, AppState { retries: 3 })
    );
    assert_eq!(got.only, OnlyAppState(3));

    let (mut parts, _) = get("/").into_parts();
    let got: StateFromFieldVia = extract_parts(&mut parts, &AppState { retries: 5 }).unwrap();
    assert_eq!(got.app, AppState { retries: 5 });
}

#[test]
fn ty_fragment_option_and_result_fields_are_peeled() {
    let got: Peeled = extract(get("/"), &AppState { retries: 1 }).unwrap();
    assert!(got.opt.is_none());
    assert!(matches!(got.res, Err(FailsRejection)));
    assert_eq!(got.only, OnlyAppState(1));
}

#[test]
fn literal_and_expr_fragment_templates() {
    assert_eq!(LiteralPath::PATH, "/users/:id");
    assert_eq!(LiteralPath { id: 7 }.to_string(), "/users/7");
    assert_eq!(ExprPath::PATH, "/items/:id");
    assert_eq!(ExprPath(3).to_string(), "/items/3");

    let mut req = get("/items/9");
    assert!(route(ExprPath::PATH, &mut req));
    let (mut parts, _) = req.into_parts();
    assert_eq!(
        extract_parts::<ExprPath, ()>(&mut parts, &()),
        Ok(ExprPath(9))
    );
    let (mut parts, _) = get("/items/9").into_parts();
    assert_eq!(
        extract_parts::<ExprPath, ()>(&mut parts, &()),
        Err(PathRejected)
    );
}

#[test]
fn path_fragment_via_and_ty_fragment_rejection() {
    let mut req = get("/");
    req.extensions_mut().insert(ViaUser {
        name: "ann".to_owned(),
    });
    let (mut parts, _) = req.into_parts();
    let got: ViaUser = extract_parts(&mut parts, &()).unwrap();
    assert_eq!(got.name, "ann");

    let (mut parts, _) = get("/").into_parts();
    let err = extract_parts::<ViaUserQualified, ()>(&mut parts, &()).unwrap_err();
    assert!(err.0.ends_with("ViaUserQualified"), "{err:?}");
}

#[test]
fn a_trait_object_with_a_plus_behind_a_reference() {
    let state = PluginState {
        plugin: &LOGGER,
        retries: 2,
    };
    let plugin = <&'static (dyn Plugin + Send)>::from_ref(&state);
    assert_eq!(plugin.name(), "logger");
    assert_eq!(u8::from_ref(&state), 2);

    let mut req = get("/");
    req.extensions_mut()
        .insert::<&'static (dyn Plugin + Send)>(&LOGGER);
    let (mut parts, _) = req.into_parts();
    let got: PluginField = extract_parts(&mut parts, &()).unwrap();
    assert_eq!(got.plugin.0.name(), "logger");
}

#[test]
fn dollar_crate_paths() {
    let (mut parts, _) = get("/").into_parts();
    let got: CrateState = extract_parts(&mut parts, &AppState { retries: 6 }).unwrap();
    assert_eq!(got.only, OnlyAppState(6));

    let (mut parts, _) = get("/").into_parts();
    let err = extract_parts::<CrateVia, ()>(&mut parts, &()).unwrap_err();
    assert!(err.0.ends_with("CrateVia"), "{err:?}");

    assert_eq!(CratePath { id: 1 }.to_string(), "/crate/1");
    let (mut parts, _) = get("/crate/1").into_parts();
    assert_eq!(
        extract_parts::<CratePath, ()>(&mut parts, &()),
        Err(PathRejected)
    );
}
