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

/// Names the user's item holds, which the generated code must neither take
/// for its own nor let its own names hide.
mod names_of_the_item {
    use super::*;
    use std::fmt;

    /// A type named like the generated state parameter, used as a field type
    /// and as the rejection.
    #[derive(Deserialize, Debug, PartialEq, Default)]
    #[serde(transparent)]
    pub struct S(pub String);

    impl fmt::Display for S {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            f.write_str(&self.0)
        }
    }

    impl From<PathRejection> for S {
        fn from(rejection: PathRejection) -> Self {
            S(format!("S: {rejection}"))
        }
    }

    impl IntoResponse for S {
        fn into_response(self) -> Response {
            (StatusCode::BAD_REQUEST, self.0).into_response()
        }
    }

    #[derive(TypedPath, Deserialize, Debug, PartialEq)]
    #[typed_path("/files/:name/:n", rejection(S))]
    pub struct FileOfS {
        pub name: S,
        pub n: u8,
    }

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/s", rejection(S))]
    pub struct UnitRejectingWithS;

    pub mod struct_named_s {
        use super::*;

        #[derive(TypedPath, Deserialize, Debug, PartialEq)]
        #[typed_path("/s/:id")]
        pub struct S {
            pub id: u32,
        }
    }

    pub mod tuple_named_s {
        use super::*;

        #[derive(TypedPath, Deserialize, Debug, PartialEq)]
        #[typed_path("/t/:id")]
        pub struct S(pub u32);
    }

    pub mod unit_named_s {
        use super::*;

        #[derive(TypedPath, Debug, PartialEq)]
        #[typed_path("/u")]
        pub struct S;
    }

    /// Captures named like the formatter parameter.
    #[derive(TypedPath, Deserialize, Debug, PartialEq)]
    #[typed_path("/f/:f/:f0")]
    pub struct CapturesF {
        pub f: String,
        pub f0: u8,
    }

    #[derive(TypedPath, Deserialize, Debug, PartialEq)]
    #[typed_path("/f/:f")]
    pub struct TupleCaptureF(pub String);

    /// Captures named like a unit variant, a unit struct and a constant in
    /// scope, which a pattern would match instead of binding.
    pub mod constants_in_scope {
        use super::*;
        #[allow(unused_imports)]
        use std::option::Option::None;

        #[derive(Debug)]
        pub struct Marker;
        pub const LIMIT: u8 = 3;

        #[derive(TypedPath, Deserialize, Debug, PartialEq)]
        #[typed_path("/opt/:None/:Marker/:LIMIT/:id")]
        pub struct TupleOfConstants(pub u32, pub String, pub u8, pub u8);

        #[derive(TypedPath, Deserialize, Debug, PartialEq)]
        #[typed_path("/opt/:None/:Marker")]
        #[allow(non_snake_case)]
        pub struct NamedOfConstants {
            pub None: u32,
            pub Marker: String,
        }

        #[test]
        fn constants_in_scope_keep_their_meaning() {
            assert!(Option::<u8>::None.is_none());
            let _ = (Marker, LIMIT);
        }
    }
}

#[test]
fn generated_names_leave_the_items_names_alone() {
    use names_of_the_item::constants_in_scope::*;
    use names_of_the_item::*;

    let value = FileOfS {
        name: S("a b".into()),
        n: 2,
    };
    assert_eq!(value.to_string(), "/files/a%20b/2");
    assert_eq!(extract_routed::<FileOfS>("/files/a%20b/2").unwrap(), value);
    let err: S = extract_routed::<FileOfS>("/files/x/two").unwrap_err();
    assert!(err.0.starts_with("S: "), "{err:?}");
    assert_eq!(
        extract_unrouted::<UnitRejectingWithS>("/t").unwrap_err(),
        S::default()
    );
    assert_eq!(
        extract_unrouted::<UnitRejectingWithS>("/s").unwrap(),
        UnitRejectingWithS
    );

    assert_eq!(struct_named_s::S { id: 4 }.to_string(), "/s/4");
    assert_eq!(
        extract_routed::<struct_named_s::S>("/s/5").unwrap(),
        struct_named_s::S { id: 5 }
    );
    assert_eq!(tuple_named_s::S(6).to_string(), "/t/6");
    assert_eq!(
        extract_routed::<tuple_named_s::S>("/t/7").unwrap(),
        tuple_named_s::S(7)
    );
    assert_eq!(unit_named_s::S.to_string(), "/u");
    assert_eq!(
        extract_unrouted::<unit_named_s::S>("/u").unwrap(),
        unit_named_s::S
    );

    let value = CapturesF {
        f: "x/y".into(),
        f0: 1,
    };
    assert_eq!(value.to_string(), "/f/x%2Fy/1");
    assert_eq!(
        extract_routed::<CapturesF>(&value.to_string()).unwrap(),
        value
    );
    assert_eq!(TupleCaptureF("é".into()).to_string(), "/f/%C3%A9");
    assert_eq!(
        extract_routed::<TupleCaptureF>("/f/z").unwrap(),
        TupleCaptureF("z".into())
    );

    let value = TupleOfConstants(1, "m n".into(), 8, 9);
    assert_eq!(value.to_string(), "/opt/1/m%20n/8/9");
    assert_eq!(
        extract_routed::<TupleOfConstants>(&value.to_string()).unwrap(),
        value
    );
    let value = NamedOfConstants {
        None: 2,
        Marker: "k".into(),
    };
    assert_eq!(value.to_string(), "/opt/2/k");
    assert_eq!(
        extract_routed::<NamedOfConstants>("/opt/2/k").unwrap(),
        value
    );
}

/// The user's own `write!`, `Ok`, `Err`, `Send`, `Sync` and `to_string` in
/// scope: the generated code names the standard ones by absolute path.
mod prelude_names_shadowed {
    #![allow(dead_code, unused_macros, unused_imports)]
    use super::*;

    macro_rules! write {
        ($($t:tt)*) => {
            compile_error!("the user's write! was called")
        };
    }

    pub enum Outcome {
        Ok,
        Err,
    }
    use Outcome::*;

    pub trait Send {}
    pub trait Sync {}

    pub trait ToText {
        fn to_string(&self) -> String;
    }
    impl<T: ?Sized> ToText for T {
        fn to_string(&self) -> String {
            String::from("the user's to_string")
        }
    }

    #[derive(TypedPath, Deserialize, Debug, PartialEq)]
    #[typed_path("/p/:id")]
    pub struct Named {
        pub id: u32,
    }

    #[derive(TypedPath, Deserialize, Debug, PartialEq)]
    #[typed_path("/p/:id/:name")]
    pub struct Tuple(pub u32, pub String);

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/p")]
    pub struct Unit;

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/p/{braced}")]
    pub struct BracedUnit;
}

#[test]
fn prelude_names_of_the_user_do_not_reach_the_generated_code() {
    use prelude_names_shadowed::{BracedUnit, Named, Tuple, Unit};

    assert_eq!(Named { id: 1 }.to_string(), "/p/1");
    assert_eq!(extract_routed::<Named>("/p/2").unwrap(), Named { id: 2 });
    assert_eq!(Tuple(3, "a b".into()).to_string(), "/p/3/a%20b");
    assert_eq!(
        extract_routed::<Tuple>("/p/4/c").unwrap(),
        Tuple(4, "c".into())
    );
    assert_eq!(Unit.to_string(), "/p");
    assert_eq!(extract_unrouted::<Unit>("/p").unwrap(), Unit);
    assert_eq!(
        extract_unrouted::<Unit>("/q").unwrap_err(),
        StatusCode::NOT_FOUND
    );
    assert_eq!(BracedUnit.to_string(), "/p/{braced}");
}

/// Keywords of every edition as captures; `gen` is reserved only from 2024
/// on (tests/typed_path_2024.rs), here it is a plain name.
#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/kw/:gen/:try/:async/:dyn/:yield/:abstract")]
struct KeywordsOfAllEditions {
    gen: String,
    r#try: u8,
    r#async: u8,
    r#dyn: u8,
    r#yield: u8,
    r#abstract: u8,
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/kw/:await/:gen/:become")]
struct KeywordsInATuple(u8, String, u8);

#[test]
fn keywords_of_every_edition_are_captured() {
    let value = KeywordsOfAllEditions {
        gen: "g h".into(),
        r#try: 1,
        r#async: 2,
        r#dyn: 3,
        r#yield: 4,
        r#abstract: 5,
    };
    assert_eq!(value.to_string(), "/kw/g%20h/1/2/3/4/5");
    assert_eq!(
        extract_routed::<KeywordsOfAllEditions>(&value.to_string()).unwrap(),
        value
    );
    let value = KeywordsInATuple(1, "x".into(), 2);
    assert_eq!(value.to_string(), "/kw/1/x/2");
    assert_eq!(
        extract_routed::<KeywordsInATuple>("/kw/1/x/2").unwrap(),
        value
    );
}

/// Deprecated typed paths and fields: the implementations that name them
/// allow it (this file denies warnings; the user's own uses allow them).
mod deprecated_paths {
    use serde::{Deserialize, Deserializer};
    use zelk_macros::TypedPath;

    #[deprecated]
    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/old/:id")]
    pub struct OldPath {
        pub id: u32,
    }

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/items/:id/:slug")]
    pub struct OldSlug {
        pub id: u32,
        #[deprecated(note = "ids are enough")]
        pub slug: String,
    }

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/tuple/:id")]
    pub struct OldTupleField(#[deprecated] pub u32);

    #[deprecated]
    #[derive(TypedPath)]
    #[typed_path("/old")]
    pub struct OldUnit;

    // The extraction deserialises through serde; these impls, written by
    // hand, allow their own uses.
    #[derive(Deserialize)]
    struct Raw {
        id: u32,
        #[serde(default)]
        slug: String,
    }

    #[allow(deprecated)]
    impl<'de> Deserialize<'de> for OldPath {
        fn deserialize<D: Deserializer<'de>>(d: D) -> Result<Self, D::Error> {
            Raw::deserialize(d).map(|raw| OldPath { id: raw.id })
        }
    }

    #[allow(deprecated)]
    impl<'de> Deserialize<'de> for OldSlug {
        fn deserialize<D: Deserializer<'de>>(d: D) -> Result<Self, D::Error> {
            Raw::deserialize(d).map(|raw| OldSlug {
                id: raw.id,
                slug: raw.slug,
            })
        }
    }

    #[allow(deprecated)]
    impl<'de> Deserialize<'de> for OldTupleField {
        fn deserialize<D: Deserializer<'de>>(d: D) -> Result<Self, D::Error> {
            u32::deserialize(d).map(OldTupleField)
        }
    }
}

#[test]
#[allow(deprecated)]
fn deprecated_paths_print_and_extract() {
    use deprecated_paths::{OldPath, OldSlug, OldTupleField, OldUnit};
    assert_eq!(OldPath { id: 1 }.to_string(), "/old/1");
    assert_eq!(
        extract_routed::<OldPath>("/old/2").unwrap(),
        OldPath { id: 2 }
    );
    let slug = OldSlug {
        id: 3,
        slug: "a b".to_owned(),
    };
    assert_eq!(slug.to_string(), "/items/3/a%20b");
    assert_eq!(extract_routed::<OldSlug>("/items/3/a%20b").unwrap(), slug);
    assert_eq!(OldTupleField(4).to_string(), "/tuple/4");
    assert_eq!(
        extract_routed::<OldTupleField>("/tuple/5").unwrap(),
        OldTupleField(5)
    );
    assert_eq!(OldUnit.to_string(), "/old");
    assert!(extract_routed::<OldUnit>("/old").is_ok());
}
