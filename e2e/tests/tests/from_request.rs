//! `#[derive(FromRequest)]` and `#[derive(FromRequestParts)]` used for real:
//! field-by-field structs, structs and enums extracted through another
//! extractor, custom rejections and the state type the implementation is for.
#![deny(warnings)]

use std::sync::Arc;

use serde::Deserialize;
use zelk::async_trait;
use zelk::body::Body;
use zelk::extract::rejection::{JsonRejection, MissingExtension};
use zelk::extract::{Extension, FromRef, FromRequest, FromRequestParts, Json, State};
use zelk::http::request::Parts;
use zelk::http::{Request, StatusCode};
use zelk::response::{IntoResponse, Response};
use zelk::test_support::{extract, extract_parts, get, post_json};
use zelk_macros::{FromRequest, FromRequestParts};

/// Takes the next number of a per-request counter kept in the extensions, so
/// that the order in which fields are extracted shows in their values.
#[derive(Debug, PartialEq)]
struct Seq(u32);

#[derive(Clone, Copy)]
struct Counter(u32);

#[async_trait]
impl<S: Send + Sync> FromRequestParts<S> for Seq {
    type Rejection = StatusCode;

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, StatusCode> {
        let next = parts.extensions.get::<Counter>().map_or(0, |c| c.0);
        parts.extensions.insert(Counter(next + 1));
        Ok(Seq(next))
    }
}

/// The whole body as text, with the counter value the request arrived with.
#[derive(Debug, PartialEq)]
struct BodyText {
    seen: u32,
    text: String,
}

#[async_trait]
impl<S: Send + Sync> FromRequest<S> for BodyText {
    type Rejection = StatusCode;

    async fn from_request(req: Request<Body>, _state: &S) -> Result<Self, StatusCode> {
        let seen = req.extensions().get::<Counter>().map_or(0, |c| c.0);
        Ok(BodyText {
            seen,
            text: req.body().text(),
        })
    }
}

/// Always fails, with a rejection that says which extractor it was.
#[derive(Debug)]
struct Fails;

#[derive(Debug, PartialEq)]
struct FailsRejection(&'static str);

impl IntoResponse for FailsRejection {
    fn into_response(self) -> Response {
        (StatusCode::IM_A_TEAPOT, self.0).into_response()
    }
}

#[async_trait]
impl<S: Send + Sync> FromRequestParts<S> for Fails {
    type Rejection = FailsRejection;

    async fn from_request_parts(_parts: &mut Parts, _state: &S) -> Result<Self, FailsRejection> {
        Err(FailsRejection("fails"))
    }
}

fn text(res: Response) -> (StatusCode, String) {
    (res.status(), res.body().text())
}

#[derive(FromRequest, Debug, PartialEq)]
struct Ordered {
    first: Seq,
    second: Seq,
    body: BodyText,
}

#[test]
fn fields_are_extracted_in_order_and_only_the_last_sees_the_body() {
    let req = post_json("/", "hello");
    let got: Ordered = extract(req, &()).unwrap();
    assert_eq!(
        got,
        Ordered {
            first: Seq(0),
            second: Seq(1),
            // The request was put back together with the parts the earlier
            // fields changed, and its body untouched.
            body: BodyText {
                seen: 2,
                text: "hello".to_owned()
            },
        }
    );
}

#[derive(FromRequestParts, Debug, PartialEq)]
struct PartsOnly(Seq, Seq, Seq);

#[test]
fn from_request_parts_fields_share_the_parts() {
    let (mut parts, _) = get("/").into_parts();
    let got: PartsOnly = extract_parts(&mut parts, &()).unwrap();
    assert_eq!(got, PartsOnly(Seq(0), Seq(1), Seq(2)));
    assert_eq!(parts.extensions.get::<Counter>().map(|c| c.0), Some(3));
    // A FromRequestParts extractor is a FromRequest one too.
    let got: PartsOnly = extract(get("/"), &()).unwrap();
    assert_eq!(got, PartsOnly(Seq(0), Seq(1), Seq(2)));
}

#[derive(FromRequestParts)]
struct Optional {
    maybe: Option<Fails>,
    result: Result<Fails, FailsRejection>,
    seq: Option<Seq>,
}

#[test]
fn option_and_result_fields_never_fail() {
    let (mut parts, _) = get("/").into_parts();
    let got: Optional = extract_parts(&mut parts, &()).unwrap();
    assert!(got.maybe.is_none());
    assert_eq!(got.result.unwrap_err(), FailsRejection("fails"));
    assert_eq!(got.seq, Some(Seq(0)));
}

#[derive(FromRequestParts, Debug)]
struct FailsSecond {
    _first: Seq,
    _second: Fails,
    _third: Seq,
}

#[test]
fn a_plain_field_failure_becomes_the_response() {
    let (mut parts, _) = get("/").into_parts();
    let err: Response = extract_parts::<FailsSecond, _>(&mut parts, &()).unwrap_err();
    assert_eq!(text(err), (StatusCode::IM_A_TEAPOT, "fails".to_owned()));
    // Extraction stopped at the failing field.
    assert_eq!(parts.extensions.get::<Counter>().map(|c| c.0), Some(1));
}

#[derive(Debug, PartialEq)]
enum MyRejection {
    Fails(&'static str),
    Json(JsonRejection),
    Extension(MissingExtension),
    Status(StatusCode),
}

impl From<StatusCode> for MyRejection {
    fn from(r: StatusCode) -> Self {
        MyRejection::Status(r)
    }
}

impl From<FailsRejection> for MyRejection {
    fn from(r: FailsRejection) -> Self {
        MyRejection::Fails(r.0)
    }
}

impl From<JsonRejection> for MyRejection {
    fn from(r: JsonRejection) -> Self {
        MyRejection::Json(r)
    }
}

impl From<MissingExtension> for MyRejection {
    fn from(r: MissingExtension) -> Self {
        MyRejection::Extension(r)
    }
}

impl IntoResponse for MyRejection {
    fn into_response(self) -> Response {
        StatusCode::BAD_REQUEST.into_response()
    }
}

#[derive(Deserialize, Debug, PartialEq)]
struct Payload {
    name: String,
}

#[derive(FromRequest, Debug)]
#[from_request(rejection(MyRejection))]
struct WithRejection {
    _fails: Fails,
    #[from_request(via(Json))]
    _payload: Payload,
}

#[derive(FromRequest, Debug)]
#[from_request(rejection(MyRejection))]
struct JsonLast {
    seq: Seq,
    #[from_request(via(Json))]
    payload: Payload,
}

#[test]
fn a_custom_rejection_receives_the_converted_field_rejection() {
    let err = extract::<WithRejection, _, _>(get("/"), &()).unwrap_err();
    assert_eq!(err, MyRejection::Fails("fails"));

    let err = extract::<JsonLast, _, _>(get("/"), &()).unwrap_err();
    assert_eq!(
        err,
        MyRejection::Json(JsonRejection::MissingJsonContentType)
    );

    let got = extract::<JsonLast, _, _>(post_json("/", r#"{"name":"zelk"}"#), &()).unwrap();
    assert_eq!(got.seq, Seq(0));
    assert_eq!(
        got.payload,
        Payload {
            name: "zelk".to_owned()
        }
    );
}

#[derive(FromRequest, Deserialize, Debug, PartialEq)]
#[from_request(via(Json))]
struct JsonBody {
    id: u32,
}

#[derive(FromRequestParts, Clone, Debug, PartialEq)]
#[from_request(via(Extension), rejection(MyRejection))]
struct CurrentUser {
    name: String,
}

#[test]
fn container_via_extracts_the_whole_struct() {
    let got: JsonBody = extract(post_json("/", r#"{"id":7}"#), &()).unwrap();
    assert_eq!(got, JsonBody { id: 7 });
    let err: Response = extract::<JsonBody, _, _>(post_json("/", "[]"), &()).unwrap_err();
    assert_eq!(err.status(), StatusCode::BAD_REQUEST);

    let mut req = get("/");
    req.extensions_mut().insert(CurrentUser {
        name: "ann".to_owned(),
    });
    let (mut parts, _) = req.into_parts();
    let got: CurrentUser = extract_parts(&mut parts, &()).unwrap();
    assert_eq!(got.name, "ann");

    let (mut parts, _) = get("/").into_parts();
    let err = extract_parts::<CurrentUser, _>(&mut parts, &()).unwrap_err();
    assert!(matches!(err, MyRejection::Extension(_)), "{err:?}");
}

#[derive(FromRequest, Debug, PartialEq)]
#[from_request(via(Json))]
struct Wrapped<T>(T);

#[test]
fn a_generic_tuple_struct_wraps_the_via_extractors_value() {
    let got: Wrapped<Vec<u8>> = extract(post_json("/", "[1,2]"), &()).unwrap();
    assert_eq!(got, Wrapped(vec![1, 2]));
    let got: Wrapped<Payload> = extract(post_json("/", r#"{"name":"x"}"#), &()).unwrap();
    assert_eq!(got.0.name, "x");
}

#[derive(FromRequest, Deserialize, Debug, PartialEq)]
#[from_request(via(Json), rejection(MyRejection))]
#[serde(tag = "kind")]
enum Command {
    Start,
    Stop { code: u8 },
}

#[test]
fn an_enum_is_the_via_extractors_value() {
    let got: Command = extract(post_json("/", r#"{"kind":"Stop","code":3}"#), &()).unwrap();
    assert_eq!(got, Command::Stop { code: 3 });
    let got: Command = extract(post_json("/", r#"{"kind":"Start"}"#), &()).unwrap();
    assert_eq!(got, Command::Start);
    let err = extract::<Command, _, _>(get("/"), &()).unwrap_err();
    assert_eq!(
        err,
        MyRejection::Json(JsonRejection::MissingJsonContentType)
    );
}

#[derive(Clone, Debug, PartialEq)]
struct AppState {
    db: Arc<String>,
    limit: u32,
}

impl FromRef<AppState> for u32 {
    fn from_ref(state: &AppState) -> u32 {
        state.limit
    }
}

fn app_state() -> AppState {
    AppState {
        db: Arc::new("db".to_owned()),
        limit: 5,
    }
}

/// Extracted from the state it is itself part of: the state type is the
/// struct itself.
#[derive(FromRequest, Clone, Debug, PartialEq)]
#[from_request(via(State))]
struct WholeState {
    v: u8,
}

#[derive(FromRequestParts, Clone, Debug, PartialEq)]
#[from_request(via(State))]
struct Limits {
    max: u32,
}

#[test]
fn via_state_on_the_state_struct_itself() {
    let state = WholeState { v: 9 };
    let got: WholeState = extract(get("/"), &state).unwrap();
    assert_eq!(got, state);

    let limits = Limits { max: 4 };
    let (mut parts, _) = get("/").into_parts();
    let got: Limits = extract_parts(&mut parts, &limits).unwrap();
    assert_eq!(got, limits);
}

/// `State<AppState>` and a field extracted via `State` both pin `AppState`.
#[derive(FromRequest)]
struct Inferred {
    state: State<AppState>,
    #[from_request(via(State))]
    again: AppState,
    seq: Seq,
    body: BodyText,
}

/// Named explicitly: `State<u32>` alone would make the implementation for u32.
#[derive(FromRequestParts)]
#[from_request(state(AppState))]
struct Explicit {
    limit: State<u32>,
}

fn implements_from_request_for<T: FromRequest<S>, S>() {}

#[test]
fn state_inferred_from_state_fields_is_exactly_that_type() {
    implements_from_request_for::<Inferred, AppState>();
    let state = app_state();
    let got: Inferred = extract(post_json("/", "b"), &state).unwrap();
    assert_eq!(got.state.0, state);
    assert_eq!(*got.again.db, "db");
    assert_eq!(got.seq, Seq(0));
    assert_eq!(got.body.text, "b");

    let (mut parts, _) = get("/").into_parts();
    let got: Explicit = extract_parts(&mut parts, &state).unwrap();
    assert_eq!(got.limit.0, 5);
}

/// Without `State<T>` fields the implementation is generic over the state.
#[derive(FromRequestParts)]
struct AnyState {
    seq: Seq,
}

#[test]
fn no_state_field_makes_a_generic_implementation() {
    let (mut parts, _) = get("/").into_parts();
    assert_eq!(
        extract_parts::<AnyState, _>(&mut parts, &()).unwrap().seq,
        Seq(0)
    );
    let (mut parts, _) = get("/").into_parts();
    assert_eq!(
        extract_parts::<AnyState, _>(&mut parts, &app_state())
            .unwrap()
            .seq,
        Seq(0)
    );
}

/// Structs without fields cannot fail.
#[derive(FromRequest)]
struct Nothing;

#[test]
fn a_struct_without_fields_is_infallible() {
    let got: Result<Nothing, std::convert::Infallible> = extract(get("/"), &());
    assert!(got.is_ok());
}

/// Items named like the parameters the implementations declare (`S` for the
/// state, `M` for the marker, `T` for the wrapped type) get other names.
mod named_like_the_parameters {
    use super::{BodyText, Fails, FailsRejection, Payload, Seq};
    use zelk::extract::Json;
    use zelk::response::{IntoResponse, Response};
    use zelk_macros::{FromRequest, FromRequestParts};

    #[derive(FromRequest, Debug, PartialEq)]
    pub struct S {
        pub seq: Seq,
        pub body: BodyText,
    }

    pub mod field {
        #[derive(zelk_macros::FromRequestParts, Debug, PartialEq)]
        pub struct S(pub super::Seq);

        #[derive(zelk_macros::FromRequestParts, Debug, PartialEq)]
        pub struct HoldsS {
            pub s: S,
        }
    }

    pub mod rejection {
        use super::*;

        #[derive(Debug, PartialEq)]
        pub struct S(pub &'static str);

        impl From<FailsRejection> for S {
            fn from(r: FailsRejection) -> Self {
                S(r.0)
            }
        }

        impl IntoResponse for S {
            fn into_response(self) -> Response {
                self.0.into_response()
            }
        }

        #[derive(FromRequestParts, Debug)]
        #[from_request(rejection(S))]
        pub struct Rejected {
            pub _fails: Fails,
        }
    }

    #[derive(FromRequest, Debug, PartialEq)]
    #[from_request(via(Json))]
    pub struct T<U>(pub U);

    /// The marker's name.
    #[derive(FromRequest, Clone, Debug, PartialEq)]
    #[from_request(via(zelk::extract::State))]
    pub struct M {
        pub v: u8,
    }

    #[derive(FromRequest, serde::Deserialize, Debug, PartialEq)]
    #[from_request(via(Json))]
    pub enum E {
        S(Payload),
    }
}

#[test]
fn items_named_like_the_generated_parameters() {
    use named_like_the_parameters::*;

    let got: S = extract(post_json("/", "b"), &()).unwrap();
    assert_eq!(got.seq, Seq(0));
    assert_eq!(got.body.text, "b");

    let (mut parts, _) = get("/").into_parts();
    let got: field::HoldsS = extract_parts(&mut parts, &()).unwrap();
    assert_eq!(got.s, field::S(Seq(0)));

    let (mut parts, _) = get("/").into_parts();
    let err = extract_parts::<rejection::Rejected, _>(&mut parts, &()).unwrap_err();
    assert_eq!(err, rejection::S("fails"));

    let got: T<Vec<u8>> = extract(post_json("/", "[1,2]"), &()).unwrap();
    assert_eq!(got, T(vec![1, 2]));

    let state = M { v: 3 };
    let got: M = extract(get("/"), &state).unwrap();
    assert_eq!(got, state);

    let got: E = extract(post_json("/", r#"{"S":{"name":"e"}}"#), &()).unwrap();
    assert_eq!(
        got,
        E::S(Payload {
            name: "e".to_owned()
        })
    );
}

/// The wrapper's bounds hold in the implementation too.
#[derive(FromRequest, Debug, PartialEq)]
#[from_request(via(Json))]
struct Bounded<T: Clone>(T);

/// Bounds that name the struct's own parameter, and a default.
#[derive(FromRequest, Debug, PartialEq)]
#[from_request(via(Json))]
struct SelfBounded<U: PartialEq<U> + std::fmt::Debug = Vec<u8>>(U);

#[test]
fn a_bounded_generic_wrapper_keeps_its_bounds() {
    let got: Bounded<Vec<u8>> = extract(post_json("/", "[3]"), &()).unwrap();
    assert_eq!(got, Bounded(vec![3]));
    let got: SelfBounded = extract(post_json("/", "[4]"), &()).unwrap();
    assert_eq!(got, SelfBounded(vec![4]));
}

/// Deprecated extractors and fields: the implementations that name them
/// allow it (this file denies warnings; the uses below allow them).
mod deprecated_extractors {
    use zelk::extract::Extension;
    use zelk_macros::{FromRequest, FromRequestParts};

    #[deprecated]
    #[derive(FromRequestParts)]
    pub struct OldParts {
        pub user: Extension<u32>,
    }

    #[derive(FromRequest)]
    pub struct OldField {
        #[deprecated(note = "read `user`")]
        pub id: Extension<u32>,
        pub user: Extension<u32>,
    }

    #[deprecated]
    #[derive(FromRequestParts, Clone)]
    #[from_request(via(Extension))]
    pub struct OldBody {
        pub id: u32,
    }

    #[deprecated]
    #[derive(FromRequestParts, Clone, Debug, PartialEq)]
    #[from_request(via(Extension))]
    pub enum OldCommand {
        Stop,
    }
}

#[test]
#[allow(deprecated)]
fn deprecated_extractors_extract() {
    use deprecated_extractors::{OldBody, OldCommand, OldField, OldParts};
    let mut req = get("/");
    req.extensions_mut().insert(5u32);
    let (mut parts, _) = req.into_parts();
    let got: OldParts = extract_parts(&mut parts, &()).unwrap();
    assert_eq!(got.user.0, 5);
    let mut req = post_json("/", "{}");
    req.extensions_mut().insert(6u32);
    let got: OldField = extract(req, &()).unwrap();
    assert_eq!((got.id.0, got.user.0), (6, 6));
    let mut req = get("/");
    req.extensions_mut().insert(OldBody { id: 7 });
    req.extensions_mut().insert(OldCommand::Stop);
    let (mut parts, _) = req.into_parts();
    let got: OldBody = extract_parts(&mut parts, &()).unwrap();
    assert_eq!(got.id, 7);
    let got: OldCommand = extract_parts(&mut parts, &()).unwrap();
    assert_eq!(got, OldCommand::Stop);
}

/// A rejection that says which payload type it was for.
#[derive(Debug, PartialEq)]
pub struct BadBody<T>(String, std::marker::PhantomData<T>);

impl<T> From<JsonRejection> for BadBody<T> {
    fn from(rejection: JsonRejection) -> Self {
        BadBody(rejection.to_string(), std::marker::PhantomData)
    }
}

impl<T> IntoResponse for BadBody<T> {
    fn into_response(self) -> Response {
        (StatusCode::UNPROCESSABLE_ENTITY, self.0).into_response()
    }
}

/// A state generic over the payload type.
pub struct PayloadState<T> {
    pub limit: usize,
    pub of: std::marker::PhantomData<fn() -> T>,
}

/// The rejection and state types name the struct's own parameter, which the
/// implementation declares under a name of its own.
#[derive(FromRequest, Debug, PartialEq)]
#[from_request(via(Json), rejection(BadBody<T>))]
pub struct GenericPayload<T>(pub T);

#[derive(FromRequest, Debug, PartialEq)]
#[from_request(via(Json), rejection(BadBody<U>), state(PayloadState<U>))]
pub struct Limited<U: Clone = String>(pub U);

#[test]
fn rejection_and_state_name_the_structs_parameter() {
    let got: GenericPayload<u8> = extract(post_json("/", "3"), &()).unwrap();
    assert_eq!(got, GenericPayload(3));
    let err = extract::<GenericPayload<u8>, _, _>(post_json("/", "x"), &()).unwrap_err();
    assert!(err.0.contains("JSON"), "{err:?}");

    let state = PayloadState::<String> {
        limit: 1,
        of: std::marker::PhantomData,
    };
    let got: Limited = extract(post_json("/", r#""a""#), &state).unwrap();
    assert_eq!(got, Limited("a".to_owned()));
    assert_eq!(state.limit, 1);
}
