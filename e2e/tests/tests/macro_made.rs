//! Derives applied to items that `macro_rules!` macros put together: tokens
//! from the macro's body and from its caller carry different hygiene, and the
//! generated code must compile and run as if the item were written by hand.
#![deny(warnings)]

// ---------------------------------------------------------------------------
// FromRequest, FromRequestParts and FromRef
// ---------------------------------------------------------------------------

mod extractors {
    use serde::Deserialize;
    use zelk::extract::{Extension, FromRef, Json, State};
    use zelk::http::StatusCode;
    use zelk::test_support::{extract, extract_parts, get, post_json};

    /// The derive is written in the macro's body, the item by its caller.
    macro_rules! derive_from_request {
        ($i:item) => {
            #[derive(::zelk_macros::FromRequest)]
            $i
        };
    }
    macro_rules! derive_from_request_parts {
        ($i:item) => {
            #[derive(::zelk_macros::FromRequestParts)]
            $i
        };
    }
    macro_rules! derive_from_ref {
        ($i:item) => {
            #[derive(::zelk_macros::FromRef)]
            $i
        };
    }

    /// The other way round: the caller writes the derive and the name, the
    /// macro's body the fields.
    macro_rules! user_struct {
        ($(#[$m:meta])* $name:ident) => {
            $(#[$m])*
            pub struct $name {
                pub user: Extension<u32>,
                pub body: Json<Vec<u8>>,
            }
        };
    }

    /// Field types as `ty` fragments, which arrive in invisible groups.
    macro_rules! typed_fields {
        ($(#[$m:meta])* $name:ident { $($field:ident: $ty:ty),* }) => {
            $(#[$m])*
            pub struct $name { $(pub $field: $ty),* }
        };
    }

    fn with_user(
        mut req: zelk::http::Request<zelk::body::Body>,
    ) -> zelk::http::Request<zelk::body::Body> {
        req.extensions_mut().insert(7u32);
        req
    }

    // Field by field, every form: parts only, split request, whole request.
    derive_from_request_parts! {
        pub struct PartsNamed { pub user: Extension<u32>, pub maybe: Option<Extension<u8>> }
    }
    derive_from_request_parts! {
        pub struct PartsTuple(pub Extension<u32>, #[from_request(via(Extension))] pub u32);
    }
    derive_from_request! {
        pub struct RequestNamed {
            pub user: Extension<u32>,
            #[from_request(via(Extension))]
            pub again: u32,
            pub body: Result<Json<Vec<u8>>, zelk::extract::rejection::JsonRejection>,
        }
    }
    user_struct!(
        #[derive(::zelk_macros::FromRequest)]
        UserWritten
    );
    typed_fields!(#[derive(::zelk_macros::FromRequest)] Fragments { user: Extension<u32>, body: Json<Vec<u8>> });

    // At once through another extractor: a struct, a generic wrapper, the
    // state itself, an enum.
    #[derive(Clone, Deserialize, Debug, PartialEq)]
    pub struct Payload {
        pub id: u32,
    }
    derive_from_request! {
        #[from_request(via(Json))]
        #[derive(Deserialize, Debug, PartialEq)]
        pub struct ViaJson { pub id: u32 }
    }
    derive_from_request! {
        #[from_request(via(Json))]
        #[derive(Debug, PartialEq)]
        pub struct ViaWrapper<T>(pub T);
    }
    derive_from_request_parts! {
        #[from_request(via(Extension), rejection(NoUser))]
        #[derive(Clone, Debug, PartialEq)]
        pub struct ViaExtension { pub id: u32 }
    }
    derive_from_request! {
        #[from_request(via(State))]
        #[derive(Clone, Debug, PartialEq)]
        pub struct ViaState { pub limit: u8 }
    }
    derive_from_request! {
        #[from_request(via(Json))]
        #[derive(Deserialize, Debug, PartialEq)]
        pub enum ViaEnum { Start, Stop { code: u8 } }
    }

    // FromRef, named and tuple.
    derive_from_ref! {
        pub struct RefNamed { pub pool: String, pub name: &'static str }
    }
    derive_from_ref! {
        pub struct RefTuple(pub u16, pub Vec<u8>);
    }
    typed_fields!(#[derive(::zelk_macros::FromRef)] RefFragments { port: u32, label: &'static str });

    // Named like the generated parameters, with bounds, with `Self`.
    derive_from_request_parts! {
        pub struct S { pub user: Extension<u32> }
    }
    derive_from_request! {
        #[from_request(via(Json))]
        #[derive(Debug, PartialEq)]
        pub struct T<U: Clone>(pub U);
    }
    derive_from_ref! {
        #[derive(Clone, Debug, PartialEq)]
        pub struct Node { pub next: Option<Box<Self>>, pub tag: &'static str }
    }

    #[derive(Debug, PartialEq)]
    pub struct NoUser;
    impl From<zelk::extract::rejection::MissingExtension> for NoUser {
        fn from(_: zelk::extract::rejection::MissingExtension) -> Self {
            NoUser
        }
    }
    impl zelk::response::IntoResponse for NoUser {
        fn into_response(self) -> zelk::response::Response {
            StatusCode::UNAUTHORIZED.into_response()
        }
    }

    #[test]
    fn macro_made_extractors_run() {
        let (mut parts, _) = with_user(get("/")).into_parts();
        let got: PartsNamed = extract_parts(&mut parts, &()).unwrap();
        assert_eq!((got.user.0, got.maybe), (7, None));
        let got: PartsTuple = extract_parts(&mut parts, &()).unwrap();
        assert_eq!((got.0 .0, got.1), (7, 7));

        let got: RequestNamed = extract(with_user(post_json("/", "[1]")), &()).unwrap();
        assert_eq!(
            (got.user.0, got.again, got.body.unwrap().0),
            (7, 7, vec![1])
        );
        let got: UserWritten = extract(with_user(post_json("/", "[2]")), &()).unwrap();
        assert_eq!((got.user.0, got.body.0), (7, vec![2]));
        let got: Fragments = extract(with_user(post_json("/", "[3]")), &()).unwrap();
        assert_eq!((got.user.0, got.body.0), (7, vec![3]));

        let got: ViaJson = extract(post_json("/", r#"{"id":4}"#), &()).unwrap();
        assert_eq!(got, ViaJson { id: 4 });
        let got: ViaWrapper<Payload> = extract(post_json("/", r#"{"id":5}"#), &()).unwrap();
        assert_eq!(got, ViaWrapper(Payload { id: 5 }));
        let mut req = get("/");
        req.extensions_mut().insert(ViaExtension { id: 6 });
        let (mut parts, _) = req.into_parts();
        let got: ViaExtension = extract_parts(&mut parts, &()).unwrap();
        assert_eq!(got, ViaExtension { id: 6 });
        let (mut parts, _) = get("/").into_parts();
        let err = extract_parts::<ViaExtension, _>(&mut parts, &()).unwrap_err();
        assert_eq!(err, NoUser);
        let state = ViaState { limit: 8 };
        let got: ViaState = extract(get("/"), &state).unwrap();
        assert_eq!(got, state);
        let got: ViaEnum = extract(post_json("/", r#"{"Stop":{"code":9}}"#), &()).unwrap();
        assert_eq!(got, ViaEnum::Stop { code: 9 });

        let state = RefNamed {
            pool: "db".to_owned(),
            name: "app",
        };
        assert_eq!(
            (String::from_ref(&state), <&str>::from_ref(&state)),
            ("db".to_owned(), "app")
        );
        let state = RefTuple(10, vec![11]);
        assert_eq!(
            (u16::from_ref(&state), Vec::<u8>::from_ref(&state)),
            (10, vec![11])
        );
        let state = RefFragments {
            port: 12,
            label: "l",
        };
        assert_eq!((u32::from_ref(&state), <&str>::from_ref(&state)), (12, "l"));

        let (mut parts, _) = with_user(get("/")).into_parts();
        let got: S = extract_parts(&mut parts, &()).unwrap();
        assert_eq!(got.user.0, 7);
        let got: T<Vec<u8>> = extract(post_json("/", "[13]"), &()).unwrap();
        assert_eq!(got, T(vec![13]));
        let leaf = Node {
            next: None,
            tag: "leaf",
        };
        let state = Node {
            next: Some(Box::new(leaf.clone())),
            tag: "root",
        };
        assert_eq!(Option::<Box<Node>>::from_ref(&state), Some(Box::new(leaf)));
    }
}

// ---------------------------------------------------------------------------
// `$crate` in field types and helper attributes
// ---------------------------------------------------------------------------

pub mod dollar_crate {

    use zelk::extract::FromRef;
    use zelk::test_support::{extract_parts, get};
    use zelk_macros::{FromRef, FromRequestParts};

    #[derive(Clone, Debug, PartialEq)]
    pub struct Pool(u32);

    #[derive(Clone, Debug, PartialEq)]
    pub struct App(u8);

    macro_rules! state_with_crate_paths {
        () => {
            #[derive(Clone, FromRef)]
            pub struct MadeState {
                pub pool: $crate::dollar_crate::Pool,
                pub app: $crate::dollar_crate::App,
            }

            #[derive(FromRequestParts)]
            pub struct MadeContext {
                pub state: ::zelk::extract::State<$crate::dollar_crate::App>,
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
            #[from_request(via($crate::dollar_crate::Json), rejection($crate::dollar_crate::R))]
            pub struct MadeBody {
                pub name: String,
            }

            #[derive(zelk_macros::FromRequest)]
            pub struct MadeFields {
                #[from_request(via($crate::dollar_crate::Json))]
                pub body: MadeBodyInner,
            }

            #[derive(serde::Deserialize, zelk_macros::TypedPath, Debug, PartialEq)]
            #[typed_path("/made/:id", rejection($crate::dollar_crate::R))]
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
}

// ---------------------------------------------------------------------------
// Fragments (`$t:ty`, `$v:path`, `$p:literal`, `$p:expr`) in every place a derive reads
// ---------------------------------------------------------------------------

pub mod fragments {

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

        async fn from_request_parts(
            _parts: &mut Parts,
            state: &AppState,
        ) -> Result<Self, Infallible> {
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

        async fn from_request_parts(
            _parts: &mut Parts,
            _state: &S,
        ) -> Result<Self, FailsRejection> {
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
        (wrapper $name:ident, $t:ty) => {
            #[derive(FromRequest, Debug, PartialEq)]
            #[from_request(via(zelk::extract::Json))]
            pub struct $name<T>(pub $t);
        };
        // `$crate` paths: in a field type, a container via and rejection, and a
        // typed path's rejection.
        (crate_state $name:ident) => {
            #[derive(FromRequestParts)]
            pub struct $name { pub state: $crate::fragments::State<$crate::fragments::AppState>, pub only: $crate::fragments::OnlyAppState }
        };
        (crate_via $name:ident) => {
            #[derive(FromRequestParts, Clone, Debug, PartialEq)]
            #[from_request(via($crate::fragments::Extension), rejection($crate::fragments::MyRejection))]
            pub struct $name { pub name: String }
        };
        (crate_path $name:ident, $p:literal) => {
            #[derive(TypedPath, Deserialize, Debug, PartialEq)]
            #[typed_path($p, rejection($crate::fragments::PathRejected))]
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
    made!(wrapper Wrapped, T);
    made!(crate_state CrateState);
    made!(crate_via CrateVia);
    made!(crate_path CratePath, "/crate/:id");

    #[test]
    fn a_ty_fragment_naming_the_wrapped_parameter() {
        let got: Wrapped<u32> = extract(zelk::test_support::post_json("/", "5"), &()).unwrap();
        assert_eq!(got, Wrapped(5));
    }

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
}

// ---------------------------------------------------------------------------
// `$l:lifetime` fragments wherever a lifetime may stand
// ---------------------------------------------------------------------------

pub mod lifetime_fragments {

    use std::sync::atomic::{AtomicU8, Ordering};
    use std::sync::Arc;

    use zelk::extract::{Extension, FromRef, Json};
    use zelk::test_support::{extract, extract_parts, get, post_json};
    use zelk_macros::{FromRef, FromRequest, FromRequestParts};

    /// Turns a borrowed name into one of its own lifetime.
    pub type Trim = Arc<dyn for<'x> Fn(&'x str) -> &'x str + Send + Sync>;

    macro_rules! with_lifetime {
        ($l:lifetime) => {
            #[derive(Clone, FromRef)]
            pub struct AppState {
                pub name: &$l str,
                pub trim: Arc<dyn for<'x> Fn(&'x str) -> &'x str + Send + Sync + $l>,
            }

            #[derive(FromRequestParts)]
            pub struct Ctx {
                pub tag: Extension<&$l str>,
                pub bump: Extension<fn(&$l mut u8)>,
            }

            #[derive(FromRequest, Debug, PartialEq)]
            #[from_request(via(Json))]
            pub struct Wrapped<T: Clone + $l>(pub T);
        };
    }

    with_lifetime!('static);

    static BUMPED: AtomicU8 = AtomicU8::new(0);

    fn bump(n: &'static mut u8) {
        *n += 1;
        BUMPED.store(*n, Ordering::Relaxed);
    }

    #[test]
    fn lifetime_fragments_after_references_and_in_bounds() {
        let state = AppState {
            name: "app",
            trim: Arc::new(|s: &str| s.trim()),
        };
        assert_eq!(<&str>::from_ref(&state), "app");
        let trim = Trim::from_ref(&state);
        assert_eq!(trim(" a "), "a");

        let mut req = get("/");
        req.extensions_mut().insert::<&'static str>("tag");
        req.extensions_mut().insert::<fn(&'static mut u8)>(bump);
        let (mut parts, _) = req.into_parts();
        let ctx: Ctx = extract_parts(&mut parts, &()).unwrap();
        assert_eq!(ctx.tag.0, "tag");
        let n: &'static mut u8 = Box::leak(Box::new(1));
        (ctx.bump.0)(n);
        assert_eq!(BUMPED.load(Ordering::Relaxed), 2);

        let got: Wrapped<u8> = extract(post_json("/", "3"), &()).unwrap();
        assert_eq!(got, Wrapped(3));
    }
}

// ---------------------------------------------------------------------------
// Macro-made items without the prelude, deprecated, and naming the struct's
// type parameter in container attributes
// ---------------------------------------------------------------------------

pub mod made_items {

    use zelk::extract::{Extension, FromRef, Json};
    use zelk::http::StatusCode;
    use zelk::response::{IntoResponse, Response};
    use zelk::test_support::{extract, extract_parts, get, post_json};

    #[derive(Clone, Debug, PartialEq)]
    pub struct Pool(pub u32);

    /// A module of its own without the prelude, as a macro may write it.
    macro_rules! no_prelude_state {
        ($m:ident, $t:ty) => {
            #[no_implicit_prelude]
            pub mod $m {
                #[derive(::std::clone::Clone, ::zelk_macros::FromRef)]
                pub struct AppState {
                    pub pool: $t,
                    pub name: &'static str,
                }
            }
        };
    }

    no_prelude_state!(without_prelude, super::Pool);

    /// Deprecated items and fields, under each derive.
    macro_rules! deprecated_items {
        ($(#[$old:meta])*) => {
            $(#[$old])*
            #[derive(Clone, ::zelk_macros::FromRef)]
            pub struct OldState {
                pub pool: Pool,
            }

            #[derive(::zelk_macros::FromRequestParts)]
            pub struct OldFields {
                $(#[$old])*
                pub user: Extension<u32>,
            }

            $(#[$old])*
            #[derive(::zelk_macros::TypedPath, Debug, PartialEq)]
            #[typed_path("/old")]
            pub struct OldRoot;
        };
    }

    deprecated_items!(#[deprecated(note = "made by a macro")]);

    /// A rejection generic over the payload.
    #[derive(Debug)]
    pub struct Rejected<T>(pub std::marker::PhantomData<T>);

    impl<T> From<zelk::extract::rejection::JsonRejection> for Rejected<T> {
        fn from(_: zelk::extract::rejection::JsonRejection) -> Self {
            Rejected(std::marker::PhantomData)
        }
    }

    impl<T> IntoResponse for Rejected<T> {
        fn into_response(self) -> Response {
            StatusCode::BAD_REQUEST.into_response()
        }
    }

    /// The struct's parameter named in the rejection, through a fragment.
    macro_rules! wrapper_rejecting_with {
        ($name:ident<$p:ident>, $r:ty) => {
            #[derive(::zelk_macros::FromRequest, Debug, PartialEq)]
            #[from_request(via(Json), rejection($r))]
            pub struct $name<$p: Clone = u8>(pub $p);
        };
    }

    wrapper_rejecting_with!(Wrapped<T>, Rejected<T>);
    wrapper_rejecting_with!(Other<U>, Rejected<Vec<U>>);

    #[test]
    #[allow(deprecated)]
    fn made_items_compile_and_run() {
        let state = without_prelude::AppState {
            pool: Pool(1),
            name: "n",
        };
        assert_eq!(Pool::from_ref(&state), Pool(1));

        assert_eq!(Pool::from_ref(&OldState { pool: Pool(2) }), Pool(2));
        let mut req = get("/old");
        req.extensions_mut().insert(3u32);
        let (mut parts, _) = req.into_parts();
        let got: OldFields = extract_parts(&mut parts, &()).unwrap();
        assert_eq!(got.user.0, 3);
        assert_eq!(extract_parts::<OldRoot, ()>(&mut parts, &()), Ok(OldRoot));

        let got: Wrapped = extract(post_json("/", "4"), &()).unwrap();
        assert_eq!(got, Wrapped(4));
        assert!(extract::<Other<u8>, _, _>(post_json("/", "x"), &()).is_err());
    }
}
