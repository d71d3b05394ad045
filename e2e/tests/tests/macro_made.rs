//! Items made by `macro_rules!`: their tokens arrive with the macro's spans,
//! `$crate` as an identifier and fragments in invisible groups, and the
//! derives must carry them through unchanged.
#![deny(warnings)]

use zelk::extract::FromRef;
use zelk::test_support::{extract_parts, get};
use zelk_macros::{FromRef, FromRequestParts};

// ---- bridge: `$crate` in field types ----

#[derive(Clone, Debug, PartialEq)]
pub struct Pool(u32);

#[derive(Clone, Debug, PartialEq)]
pub struct App(u8);

macro_rules! state_with_crate_paths {
    () => {
        #[derive(Clone, FromRef)]
        pub struct MadeState {
            pub pool: $crate::Pool,
            pub app: $crate::App,
        }

        #[derive(FromRequestParts)]
        pub struct MadeContext {
            pub state: ::zelk::extract::State<$crate::App>,
        }
    };
}

state_with_crate_paths!();

#[test]
fn crate_paths_in_field_types_pass_through() {
    let state = MadeState {
        pool: Pool(4),
        app: App(2),
    };
    assert_eq!(Pool::from_ref(&state), Pool(4));
    assert_eq!(App::from_ref(&state), App(2));
    // The state type is the one named through `$crate`.
    let (mut parts, _) = get("/").into_parts();
    let context: MadeContext = extract_parts(&mut parts, &App(7)).unwrap();
    assert_eq!(context.state.0, App(7));
}

// ---- bridge: `$crate` in helper attributes ----

pub use zelk::extract::Json;

/// A rejection named through `$crate`.
#[derive(Debug, Default, PartialEq)]
pub struct R(pub String);

impl From<zelk::extract::rejection::JsonRejection> for R {
    fn from(rejection: zelk::extract::rejection::JsonRejection) -> Self {
        R(format!("json: {rejection}"))
    }
}

impl From<zelk::extract::rejection::PathRejection> for R {
    fn from(rejection: zelk::extract::rejection::PathRejection) -> Self {
        R(format!("path: {rejection}"))
    }
}

impl zelk::response::IntoResponse for R {
    fn into_response(self) -> zelk::response::Response {
        (zelk::http::StatusCode::BAD_REQUEST, self.0).into_response()
    }
}

macro_rules! items_with_crate_attributes {
    () => {
        #[derive(serde::Deserialize, Debug, PartialEq, zelk_macros::FromRequest)]
        #[from_request(via($crate::Json), rejection($crate::R))]
        pub struct MadeBody {
            pub name: String,
        }

        #[derive(zelk_macros::FromRequest)]
        pub struct MadeFields {
            #[from_request(via($crate::Json))]
            pub body: MadeBodyInner,
        }

        #[derive(serde::Deserialize, zelk_macros::TypedPath, Debug, PartialEq)]
        #[typed_path("/made/:id", rejection($crate::R))]
        pub struct MadePath {
            pub id: u32,
        }
    };
}

#[derive(serde::Deserialize, Debug, PartialEq)]
pub struct MadeBodyInner {
    pub name: String,
}

items_with_crate_attributes!();

#[test]
fn crate_paths_in_helper_attributes_pass_through() {
    use zelk::test_support::{extract, post_json};
    let body: MadeBody = extract(post_json("/", r#"{"name":"a"}"#), &()).unwrap();
    assert_eq!(
        body,
        MadeBody {
            name: "a".to_owned()
        }
    );
    let err = extract::<MadeBody, _, _>(post_json("/", "{"), &()).unwrap_err();
    assert!(err.0.starts_with("json: "), "{err:?}");
    let fields: MadeFields = extract(post_json("/", r#"{"name":"b"}"#), &()).unwrap();
    assert_eq!(fields.body.name, "b");
    assert_eq!(
        <MadePath as zelk_extra::routing::TypedPath>::PATH,
        "/made/:id"
    );
}
