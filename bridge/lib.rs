//! Derive and attribute macros for the `zelk` web framework and its companion
//! library `zelk_extra`.
//!
//! | Macro | Kind | Helper attribute | Writes |
//! |---|---|---|---|
//! | [`FromRequest`](derive@FromRequest) | derive | `from_request` | `zelk::extract::FromRequest` |
//! | [`FromRequestParts`](derive@FromRequestParts) | derive | `from_request` | `zelk::extract::FromRequestParts` |
//! | [`debug_handler`](macro@debug_handler) | attribute | | the item, unchanged |
//! | [`debug_middleware`](macro@debug_middleware) | attribute | | the item, unchanged |
//! | [`TypedPath`](derive@TypedPath) | derive | `typed_path` | `zelk_extra::routing::TypedPath`, `Display`, `FromRequestParts` |
//! | [`FromRef`](derive@FromRef) | derive | `from_ref` | `zelk::extract::FromRef` per field |
//!
//! Generated code names everything by absolute paths (`::zelk::...`,
//! `::zelk_extra::...`, `::std::...`), so it works whatever the calling
//! module imports. Mistakes in the annotated item are reported as compiler
//! errors at the offending tokens.
//!
//! Set the environment variable `ZELK_MACROS_DEBUG` (any value, even empty)
//! while compiling to have every successful derive print its generated code
//! to standard error.
//!
//! The macros are implemented in C++ (the sources ship with the crate and are
//! compiled by its build script); this file only moves token streams across.

mod abi;
mod tokens;

use std::io::Write;
use std::panic::{self, AssertUnwindSafe};

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use abi::Output;
use tokens::flat::Flat;
use tokens::rebuild;

/// Extracts a struct or enum from a request, with the whole request (body
/// included) available to the last field.
///
/// Each field is extracted with its own type's extractor, in order; all but
/// the last from the request head. An `Option<T>` field is `None` when its
/// extractor fails, a `Result<T, E>` field holds the failure; any other
/// failure becomes the rejection. The state type is found from `State<T>`
/// fields, or given with `#[from_request(state(AppState))]`.
///
/// ```
/// use zelk::extract::{Extension, Json, State};
/// use zelk_macros::FromRequest;
///
/// #[derive(Clone)]
/// struct AppState;
///
/// #[derive(serde::Deserialize)]
/// struct Payload {
///     name: String,
/// }
///
/// #[derive(FromRequest)]
/// struct CreateUser {
///     state: State<AppState>,
///     #[from_request(via(Json))]
///     payload: Payload,
/// }
/// ```
///
/// With `#[from_request(via(Extractor))]` on the container the whole value is
/// produced by another extractor that wraps it (`Extractor<Self>`), and
/// `#[from_request(rejection(MyRejection))]` converts failures with `From`.
/// An enum is always extracted this way:
///
/// ```
/// use zelk::extract::Json;
/// use zelk_macros::FromRequest;
///
/// #[derive(serde::Deserialize, FromRequest)]
/// #[from_request(via(Json))]
/// enum Command {
///     Start,
///     Stop,
/// }
/// ```
#[proc_macro_derive(FromRequest, attributes(from_request))]
pub fn derive_from_request(item: TokenStream) -> TokenStream {
    run_derive(Derive::FromRequest, item)
}

/// Extracts a struct or enum from the request head; every field is extracted
/// with its type's `FromRequestParts` implementation. Attributes as for
/// [`FromRequest`](derive@FromRequest).
///
/// ```
/// use zelk::extract::{Extension, State};
/// use zelk_macros::FromRequestParts;
///
/// #[derive(Clone)]
/// struct AppState;
///
/// #[derive(Clone)]
/// struct User(u64);
///
/// #[derive(FromRequestParts)]
/// struct Context {
///     state: State<AppState>,
///     user: Option<Extension<User>>,
/// }
/// ```
#[proc_macro_derive(FromRequestParts, attributes(from_request))]
pub fn derive_from_request_parts(item: TokenStream) -> TokenStream {
    run_derive(Derive::FromRequestParts, item)
}

/// Marks a request handler. The function (or any other item) is returned
/// unchanged; whatever arguments the attribute has are ignored.
///
/// With the crate's `checks` feature, the function is followed by checks
/// that make each way it fails to be a handler one error at the token to
/// change: an argument that is not an extractor (all but the last from the
/// request head), a return type that is not a response, a future that is
/// not `Send`. `#[debug_handler(state = AppState)]` names the state type the
/// extractors are checked with; without it, the one type that the `State<T>`
/// arguments name, or `()`.
///
/// ```
/// use zelk_macros::debug_handler;
///
/// #[debug_handler]
/// async fn handler() -> &'static str {
///     "hello"
/// }
/// ```
#[proc_macro_attribute]
#[cfg(not(feature = "checks"))]
pub fn debug_handler(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}

/// Marks a request handler and checks it: see the documentation without the
/// `checks` feature.
///
/// ```
/// use zelk::extract::{Json, State};
/// use zelk_macros::debug_handler;
///
/// #[derive(Clone)]
/// struct AppState;
///
/// #[debug_handler]
/// async fn handler(_state: State<AppState>, Json(body): Json<String>) -> String {
///     body
/// }
/// ```
#[proc_macro_attribute]
#[cfg(feature = "checks")]
pub fn debug_handler(args: TokenStream, item: TokenStream) -> TokenStream {
    // The function goes back as it came, whatever the checks say.
    let checks = match panic::catch_unwind(AssertUnwindSafe(|| handler_checks(args, item.clone())))
    {
        Ok(Ok(checks)) => checks,
        Ok(Err(message)) => internal_error(&message),
        Err(_) => internal_error("the token bridge panicked"),
    };
    let mut out = item;
    out.extend(checks);
    out
}

/// The check items of `#[debug_handler]`, or its compile errors. The core
/// takes the arguments and the item as one stream, the arguments as its
/// first (parenthesized) tree.
#[cfg(feature = "checks")]
fn handler_checks(args: TokenStream, item: TokenStream) -> Result<TokenStream, String> {
    let mut stream: TokenStream = TokenTree::Group(Group::new(Delimiter::Parenthesis, args)).into();
    stream.extend(item);
    let input = Flat::from_stream(stream)?;
    let output = Output::debug_handler_checks(&input);
    rebuild::rebuild(&output, &input)
}

/// Marks a middleware function. The item is returned unchanged; whatever
/// arguments the attribute has are ignored.
///
/// ```
/// use zelk_macros::debug_middleware;
///
/// #[debug_middleware(state = ())]
/// async fn middleware(next: u32) -> u32 {
///     next
/// }
/// ```
#[proc_macro_attribute]
pub fn debug_middleware(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}

/// Binds a struct to a route path template, with a capture (`:name`, or
/// `*name` for the rest of the path) per field.
///
/// Writes `zelk_extra::routing::TypedPath` (the `PATH` constant), `Display`
/// (the concrete path, each capture percent-encoded as one segment) and
/// `FromRequestParts` (the struct from the request path through
/// `zelk::extract::Path`, so the struct must implement `Deserialize`).
/// Named fields are bound by name, tuple fields by position; a unit struct
/// matches its path exactly and rejects with 404 otherwise.
/// `#[typed_path("/path", rejection(MyRejection))]` converts the rejection.
///
/// ```
/// use zelk_extra::routing::TypedPath;
/// use zelk_macros::TypedPath;
///
/// #[derive(TypedPath, serde::Deserialize)]
/// #[typed_path("/users/:id/files/:name")]
/// struct UserFile {
///     id: u32,
///     name: String,
/// }
///
/// assert_eq!(UserFile::PATH, "/users/:id/files/:name");
/// let file = UserFile { id: 7, name: "a b/c".to_owned() };
/// assert_eq!(file.to_string(), "/users/7/files/a%20b%2Fc");
/// ```
#[proc_macro_derive(TypedPath, attributes(typed_path))]
pub fn derive_typed_path(item: TokenStream) -> TokenStream {
    run_derive(Derive::TypedPath, item)
}

/// Lets each field of an application-state struct be taken out of the whole
/// state: writes `zelk::extract::FromRef<Struct>` for every field's type,
/// cloning the field (a reference-typed named field is copied as is). Leave
/// a field out with `#[from_ref(skip)]`.
///
/// ```
/// use zelk::extract::FromRef;
/// use zelk_macros::FromRef;
///
/// #[derive(Clone, Debug, PartialEq)]
/// struct Pool(u32);
///
/// #[derive(FromRef)]
/// struct AppState {
///     pool: Pool,
///     name: &'static str,
///     #[from_ref(skip)]
///     secret: String,
/// }
///
/// let state = AppState { pool: Pool(3), name: "app", secret: String::new() };
/// assert_eq!(Pool::from_ref(&state), Pool(3));
/// assert_eq!(<&'static str>::from_ref(&state), "app");
/// ```
#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(item: TokenStream) -> TokenStream {
    run_derive(Derive::FromRef, item)
}

/// The derives, by their index in the core's macro table (a test checks them
/// against it through the C ABI).
#[derive(Clone, Copy)]
enum Derive {
    FromRequest = 0,
    FromRequestParts = 1,
    TypedPath = 4,
    FromRef = 5,
}

/// Every entry of the macro table as this crate publishes it: name, index,
/// and whether it is a derive.
#[cfg(test)]
const PUBLISHED: [(&str, u32, bool); 6] = [
    ("FromRequest", Derive::FromRequest as u32, true),
    ("FromRequestParts", Derive::FromRequestParts as u32, true),
    ("debug_handler", 2, false),
    ("debug_middleware", 3, false),
    ("TypedPath", Derive::TypedPath as u32, true),
    ("FromRef", Derive::FromRef as u32, true),
];

fn run_derive(derive: Derive, item: TokenStream) -> TokenStream {
    // Nothing below should panic; this keeps a mistake from surfacing as a
    // "proc macro panicked" without a position.
    match panic::catch_unwind(AssertUnwindSafe(|| expand(derive, item))) {
        Ok(Ok(output)) => output,
        Ok(Err(message)) => internal_error(&message),
        Err(_) => internal_error("the token bridge panicked"),
    }
}

fn expand(derive: Derive, item: TokenStream) -> Result<TokenStream, String> {
    let input = Flat::from_stream(item)?;
    let output = Output::expand(derive as u32, &input);
    let stream = rebuild::rebuild(&output, &input)?;
    let ok = output.ok();
    drop(output);
    // Read on every expansion, never cached: the variable counts as set
    // whatever its value.
    if ok && std::env::var_os("ZELK_MACROS_DEBUG").is_some() {
        dump(&stream);
    }
    Ok(stream)
}

/// One write, so the dumps of parallel expansions don't interleave.
fn dump(output: &TokenStream) {
    let mut text = output.to_string();
    text.push('\n');
    let _ = std::io::stderr().lock().write_all(text.as_bytes());
}

/// `::core::compile_error! { "internal error in zelk_macros: ..." }` at the
/// call site.
fn internal_error(message: &str) -> TokenStream {
    let span = Span::call_site();
    let punct = |ch, spacing| {
        let mut p = Punct::new(ch, spacing);
        p.set_span(span);
        TokenTree::Punct(p)
    };
    let mut literal = Literal::string(&format!("internal error in zelk_macros: {message}"));
    literal.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::Literal(literal).into());
    body.set_span(span);
    [
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("core", span)),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("compile_error", span)),
        punct('!', Spacing::Alone),
        TokenTree::Group(body),
    ]
    .into_iter()
    .collect()
}

#[cfg(test)]
mod tests {
    use super::PUBLISHED;

    #[test]
    fn published_macros_match_the_core_table() {
        assert_eq!(abi::macro_count(), PUBLISHED.len());
        for (name, index, is_derive) in PUBLISHED {
            assert_eq!(
                abi::macro_name(index as usize).as_deref(),
                Some(name),
                "{name}"
            );
            assert_eq!(
                abi::macro_kind(index as usize),
                Some(!is_derive as i32),
                "{name}"
            );
        }
        assert_eq!(abi::macro_name(PUBLISHED.len()), None);
        assert_eq!(abi::macro_kind(PUBLISHED.len()), None);
    }

    use super::abi;
}
