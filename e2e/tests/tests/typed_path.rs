//! `#[derive(TypedPath)]`: the path constant, the printed path of a value,
//! and extraction from a routed request, for the three struct shapes.
#![deny(warnings)]

use serde::Deserialize;
use zelk::extract::rejection::PathRejection;
use zelk::extract::FromRequestParts;
use zelk::http::StatusCode;
use zelk::response::{IntoResponse, Response};
use zelk::test_support::{extract_parts, get, route};
use zelk_extra::routing::TypedPath;
use zelk_macros::TypedPath;

/// Routes `uri` through `T`'s own template and extracts `T` from it.
fn extract_routed<T>(uri: &str) -> Result<T, T::Rejection>
where
    T: TypedPath + FromRequestParts<()>,
{
    let mut req = get(uri);
    assert!(route(T::PATH, &mut req), "{uri} does not match {}", T::PATH);
    let (mut parts, _) = req.into_parts();
    extract_parts::<T, ()>(&mut parts, &())
}

/// Extracts `T` from an unrouted request for `uri`.
fn extract_unrouted<T: FromRequestParts<()>>(uri: &str) -> Result<T, T::Rejection> {
    let (mut parts, _) = get(uri).into_parts();
    extract_parts::<T, ()>(&mut parts, &())
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/users/:id")]
struct UserPath {
    id: u32,
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/users/:id/posts/:post_id")]
struct PostPath {
    post_id: String,
    id: u32,
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/files/*path")]
struct FilePath {
    path: String,
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/users/:id/teams/:team")]
struct TeamPath(u32, String);

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/")]
struct RootNamed {}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/tuple")]
struct RootTuple();

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/health")]
struct Health;

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/")]
struct Root;

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/health/")]
struct HealthSlash;

#[test]
fn path_is_the_literal_as_written() {
    assert_eq!(UserPath::PATH, "/users/:id");
    assert_eq!(PostPath::PATH, "/users/:id/posts/:post_id");
    assert_eq!(FilePath::PATH, "/files/*path");
    assert_eq!(TeamPath::PATH, "/users/:id/teams/:team");
    assert_eq!(RootNamed::PATH, "/");
    assert_eq!(Health::PATH, "/health");
    assert_eq!(HealthSlash::PATH, "/health/");
}

#[test]
fn display_fills_in_each_capture_as_one_encoded_segment() {
    let cases: Vec<(String, &str)> = vec![
        (UserPath { id: 7 }.to_string(), "/users/7"),
        (
            PostPath {
                post_id: "a b".into(),
                id: 1,
            }
            .to_string(),
            "/users/1/posts/a%20b",
        ),
        // A slash inside a capture, wildcards included, stays in its segment.
        (
            PostPath {
                post_id: "x/y?z#w".into(),
                id: 2,
            }
            .to_string(),
            "/users/2/posts/x%2Fy%3Fz%23w",
        ),
        (
            FilePath {
                path: "a/b c".into(),
            }
            .to_string(),
            "/files/a%2Fb%20c",
        ),
        (TeamPath(3, "r&d".into()).to_string(), "/users/3/teams/r&d"),
        (
            TeamPath(4, "100%".into()).to_string(),
            "/users/4/teams/100%25",
        ),
        (RootNamed {}.to_string(), "/"),
        (RootTuple().to_string(), "/tuple"),
        (Health.to_string(), "/health"),
        (Root.to_string(), "/"),
        (HealthSlash.to_string(), "/health/"),
    ];
    for (printed, expected) in cases {
        assert_eq!(printed, expected);
    }
}

#[derive(TypedPath, Deserialize)]
#[typed_path("/a{b}/:id/{}")]
struct BracedNamed {
    id: u8,
}

#[derive(TypedPath, Deserialize)]
#[typed_path("/}}/:id")]
struct BracedTuple(u8);

#[derive(TypedPath)]
#[typed_path("/x{y}")]
struct BracedUnit;

#[derive(TypedPath)]
#[typed_path("/{0}")]
struct PlaceholderLikeUnit;

#[derive(TypedPath)]
#[typed_path(r"/raw\path")]
struct RawLiteralUnit;

#[test]
fn display_prints_fixed_text_as_written_braces_included() {
    assert_eq!(BracedNamed { id: 5 }.to_string(), "/a{b}/5/{}");
    assert_eq!(BracedTuple(6).to_string(), "/}}/6");
    assert_eq!(BracedUnit.to_string(), "/x{y}");
    assert_eq!(PlaceholderLikeUnit.to_string(), "/{0}");
    assert_eq!(RawLiteralUnit.to_string(), "/raw\\path");
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/kinds/:type")]
struct KeywordCapture {
    r#type: String,
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/kinds/:r#type")]
struct RawCapture {
    r#type: String,
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/match/:match")]
struct KeywordTuple(u8);

#[test]
fn keyword_captures_bind_raw_identifiers() {
    assert_eq!(
        KeywordCapture {
            r#type: "a b".into()
        }
        .to_string(),
        "/kinds/a%20b"
    );
    assert_eq!(RawCapture { r#type: "t".into() }.to_string(), "/kinds/t");
    assert_eq!(KeywordTuple(9).to_string(), "/match/9");
    assert_eq!(
        extract_routed::<KeywordCapture>("/kinds/x").unwrap(),
        KeywordCapture { r#type: "x".into() }
    );
    assert_eq!(
        extract_routed::<KeywordTuple>("/match/3").unwrap(),
        KeywordTuple(3)
    );
}

#[test]
fn named_and_tuple_structs_are_extracted_from_their_template() {
    assert_eq!(
        extract_routed::<UserPath>("/users/42").unwrap(),
        UserPath { id: 42 }
    );
    assert_eq!(
        extract_routed::<PostPath>("/users/1/posts/a%20b").unwrap(),
        PostPath {
            post_id: "a b".into(),
            id: 1
        }
    );
    assert_eq!(
        extract_routed::<FilePath>("/files/a/b").unwrap(),
        FilePath { path: "a/b".into() }
    );
    assert_eq!(
        extract_routed::<TeamPath>("/users/3/teams/core").unwrap(),
        TeamPath(3, "core".into())
    );
    assert_eq!(extract_routed::<RootNamed>("/").unwrap(), RootNamed {});
}

#[test]
fn display_and_extraction_round_trip() {
    let value = PostPath {
        post_id: "é/ü x".into(),
        id: 8,
    };
    assert_eq!(
        extract_routed::<PostPath>(&value.to_string()).unwrap(),
        value
    );
    let value = TeamPath(1, "a/b%c".into());
    assert_eq!(
        extract_routed::<TeamPath>(&value.to_string()).unwrap(),
        value
    );
}

#[test]
fn without_a_custom_rejection_the_path_extractor_rejects() {
    let err: PathRejection = extract_routed::<UserPath>("/users/abc").unwrap_err();
    assert!(
        matches!(err, PathRejection::FailedToDeserialize(_)),
        "{err:?}"
    );
    let err: PathRejection = extract_routed::<TeamPath>("/users/x/teams/core").unwrap_err();
    assert!(
        matches!(err, PathRejection::FailedToDeserialize(_)),
        "{err:?}"
    );
    // Unrouted: the path extractor finds no parameters at all.
    let err = extract_unrouted::<UserPath>("/users/1").unwrap_err();
    assert_eq!(err, PathRejection::MissingPathParams);
}

mod errors {
    use super::*;

    /// Built from the path extractor's rejection; for unit structs, a default.
    #[derive(Debug, PartialEq, Default)]
    pub struct MyRejection(pub String);

    impl From<PathRejection> for MyRejection {
        fn from(rejection: PathRejection) -> Self {
            MyRejection(format!("converted: {rejection}"))
        }
    }

    impl IntoResponse for MyRejection {
        fn into_response(self) -> Response {
            (StatusCode::IM_A_TEAPOT, self.0).into_response()
        }
    }
}

use errors::MyRejection;

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/users/:id", rejection(MyRejection))]
struct UserPathCustom {
    id: u32,
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path(rejection(errors::MyRejection))]
#[typed_path("/users/:id/teams/:team")]
struct TeamPathCustom(u32, String);

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/health", rejection(errors::MyRejection))]
struct HealthCustom;

#[test]
fn a_custom_rejection_is_converted_from_the_path_rejection() {
    assert_eq!(
        extract_routed::<UserPathCustom>("/users/9").unwrap(),
        UserPathCustom { id: 9 }
    );
    let err: MyRejection = extract_routed::<UserPathCustom>("/users/nine").unwrap_err();
    let plain = extract_routed::<UserPath>("/users/nine").unwrap_err();
    assert_eq!(err, MyRejection::from(plain));
    assert!(err.0.starts_with("converted: invalid URL: "), "{err:?}");

    assert_eq!(
        extract_routed::<TeamPathCustom>("/users/1/teams/a").unwrap(),
        TeamPathCustom(1, "a".into())
    );
    let err = extract_unrouted::<TeamPathCustom>("/users/1/teams/a").unwrap_err();
    assert_eq!(err, MyRejection::from(PathRejection::MissingPathParams));
}

#[test]
fn a_unit_struct_matches_its_path_exactly() {
    let cases: &[(&str, bool, bool, bool)] = &[
        // (uri, Health, HealthSlash, Root)
        ("/health", true, false, false),
        ("/health/", false, true, false),
        ("/healthz", false, false, false),
        ("/Health", false, false, false),
        ("/health?x=1", true, false, false),
        ("/", false, false, true),
        ("/health/x", false, false, false),
    ];
    for &(uri, health, slash, root) in cases {
        let got = (
            extract_unrouted::<Health>(uri).is_ok(),
            extract_unrouted::<HealthSlash>(uri).is_ok(),
            extract_unrouted::<Root>(uri).is_ok(),
        );
        assert_eq!(got, (health, slash, root), "{uri}");
    }
    assert_eq!(extract_unrouted::<Health>("/health").unwrap(), Health);
}

#[test]
fn a_unit_struct_rejects_with_not_found_or_the_custom_default() {
    let err: StatusCode = extract_unrouted::<Health>("/health/").unwrap_err();
    assert_eq!(err, StatusCode::NOT_FOUND);
    let err: MyRejection = extract_unrouted::<HealthCustom>("/other").unwrap_err();
    assert_eq!(err, MyRejection::default());
    assert_eq!(
        extract_unrouted::<HealthCustom>("/health").unwrap(),
        HealthCustom
    );
}
