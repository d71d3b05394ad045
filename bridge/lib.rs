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

use std::ffi::{c_char, c_int};
use std::io::Write;
use std::panic::{self, AssertUnwindSafe};

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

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
/// ```
/// use zelk_macros::debug_handler;
///
/// #[debug_handler]
/// async fn handler() -> &'static str {
///     "hello"
/// }
/// ```
#[proc_macro_attribute]
pub fn debug_handler(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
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

/// The derives, numbered as in the macro table the core uses.
#[derive(Clone, Copy)]
enum Derive {
    FromRequest = 0,
    FromRequestParts = 1,
    TypedPath = 4,
    FromRef = 5,
}

// The record of src/lib/c_abi.h, field for field.
#[allow(non_camel_case_types)]
#[repr(C)]
#[derive(Clone, Copy)]
struct zelk_token {
    kind: u8,
    delim: u8,
    spacing: u8,
    raw: u8,
    span: u32,
    close_span: u32,
    text_offset: u32,
    text_length: u32,
    end: u32,
}

#[allow(non_camel_case_types)]
#[repr(C)]
struct zelk_output {
    tokens: *mut zelk_token,
    token_count: usize,
    text: *mut c_char,
    text_length: usize,
    ok: c_int,
}

extern "C" {
    fn zelk_expand(
        macro_index: u32,
        tokens: *const zelk_token,
        token_count: usize,
        text: *const c_char,
        text_length: usize,
        call_site: u32,
        out: *mut zelk_output,
    ) -> c_int;
    fn zelk_output_free(out: *mut zelk_output);
}

const KIND_IDENT: u8 = 0;
const KIND_PUNCT: u8 = 1;
const KIND_LITERAL: u8 = 2;
const KIND_GROUP: u8 = 3;

/// Span handle 0 is the call site; the core puts errors it cannot place there.
const CALL_SITE: u32 = 0;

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
    let mut out = zelk_output {
        tokens: std::ptr::null_mut(),
        token_count: 0,
        text: std::ptr::null_mut(),
        text_length: 0,
        ok: 0,
    };
    // SAFETY: the pointers and lengths describe live vectors, and `out` is a
    // valid output record; the core reads the input only during the call.
    unsafe {
        zelk_expand(
            derive as u32,
            input.tokens.as_ptr(),
            input.tokens.len(),
            input.text.as_ptr().cast(),
            input.text.len(),
            CALL_SITE,
            &mut out,
        );
    }
    // SAFETY: the core filled `out` with `token_count` records and
    // `text_length` bytes (null pointers only for empty arrays), which stay
    // valid until zelk_output_free below.
    let (tokens, text) = unsafe {
        (
            raw_slice(out.tokens, out.token_count),
            raw_slice(out.text.cast::<u8>(), out.text_length),
        )
    };
    let rebuilt = rebuild(tokens, text, &input.spans);
    let ok = out.ok == 1;
    // SAFETY: `out` was filled by zelk_expand and is freed once; the slices
    // borrowed from it are no longer used.
    unsafe { zelk_output_free(&mut out) };
    let output = rebuilt?;
    if ok {
        dump_if_requested(&output);
    }
    Ok(output)
}

/// # Safety
/// `ptr` must point to `len` initialised values, or `len` must be 0.
unsafe fn raw_slice<'a, T>(ptr: *const T, len: usize) -> &'a [T] {
    if len == 0 || ptr.is_null() {
        &[]
    } else {
        std::slice::from_raw_parts(ptr, len)
    }
}

/// Read on every expansion, never cached: the variable counts as set whatever
/// its value. One write, so the dumps of parallel expansions don't interleave.
fn dump_if_requested(output: &TokenStream) {
    if std::env::var_os("ZELK_MACROS_DEBUG").is_some() {
        let mut text = output.to_string();
        text.push('\n');
        let _ = std::io::stderr().lock().write_all(text.as_bytes());
    }
}

/// A token stream in the core's flat layout, with the table that maps span
/// handles back to the host's spans.
struct Flat {
    tokens: Vec<zelk_token>,
    text: String,
    spans: Vec<Span>,
}

impl Flat {
    /// One pass with an explicit stack, so deeply nested input cannot
    /// overflow ours.
    fn from_stream(stream: TokenStream) -> Result<Flat, String> {
        let mut flat = Flat {
            tokens: Vec::new(),
            text: String::new(),
            spans: vec![Span::call_site()],
        };
        const TOP: usize = usize::MAX;
        let mut stack = vec![(stream.into_iter(), TOP)];
        while let Some((trees, _)) = stack.last_mut() {
            let Some(tree) = trees.next() else {
                let (_, group) = stack.pop().unwrap_or((TokenStream::new().into_iter(), TOP));
                if group != TOP {
                    flat.tokens[group].end = flat.tokens.len() as u32;
                }
                continue;
            };
            let index = flat.tokens.len();
            match tree {
                TokenTree::Group(group) => {
                    let span = flat.span(group.span());
                    let close_span = flat.span(group.span_close());
                    let delim = match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    };
                    flat.push(KIND_GROUP, delim, 0, 0, span, close_span, "");
                    stack.push((group.stream().into_iter(), index));
                }
                TokenTree::Ident(ident) => {
                    let span = flat.span(ident.span());
                    let text = ident.to_string();
                    let (raw, name) = match text.strip_prefix("r#") {
                        Some(name) => (1, name),
                        None => (0, text.as_str()),
                    };
                    flat.push(KIND_IDENT, 0, 0, raw, span, span, name);
                }
                TokenTree::Punct(punct) => {
                    let span = flat.span(punct.span());
                    let spacing = match punct.spacing() {
                        Spacing::Alone => 0,
                        Spacing::Joint => 1,
                    };
                    let mut buf = [0u8; 4];
                    flat.push(
                        KIND_PUNCT,
                        0,
                        spacing,
                        0,
                        span,
                        span,
                        punct.as_char().encode_utf8(&mut buf),
                    );
                }
                TokenTree::Literal(literal) => {
                    let span = flat.span(literal.span());
                    flat.push(KIND_LITERAL, 0, 0, 0, span, span, &literal.to_string());
                }
            }
        }
        let limit = u32::MAX as usize;
        if flat.tokens.len() >= limit || flat.text.len() >= limit || flat.spans.len() >= limit {
            return Err("the item is too large".to_owned());
        }
        Ok(flat)
    }

    fn span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        (self.spans.len() - 1) as u32
    }

    #[allow(clippy::too_many_arguments)]
    fn push(
        &mut self,
        kind: u8,
        delim: u8,
        spacing: u8,
        raw: u8,
        span: u32,
        close_span: u32,
        text: &str,
    ) {
        let end = self.tokens.len() as u32 + 1;
        self.tokens.push(zelk_token {
            kind,
            delim,
            spacing,
            raw,
            span,
            close_span,
            text_offset: self.text.len() as u32,
            text_length: text.len() as u32,
            end,
        });
        self.text.push_str(text);
    }
}

/// Rebuilds a host stream from the core's output in one pass, checking every
/// record first: a bad record becomes an error, never a panic in the host's
/// constructors.
fn rebuild(tokens: &[zelk_token], text: &[u8], spans: &[Span]) -> Result<TokenStream, String> {
    struct Open {
        delim: Delimiter,
        span: Span,
        end: usize,
        trees: Vec<TokenTree>,
    }
    let mut stack = vec![Open {
        delim: Delimiter::None,
        span: Span::call_site(),
        end: tokens.len(),
        trees: Vec::new(),
    }];
    for (index, token) in tokens.iter().enumerate() {
        let span = *spans
            .get(token.span as usize)
            .ok_or_else(|| format!("span handle {} out of range", token.span))?;
        let start = token.text_offset as usize;
        let bytes = start
            .checked_add(token.text_length as usize)
            .and_then(|end| text.get(start..end))
            .ok_or("token text out of range")?;
        let text = std::str::from_utf8(bytes).map_err(|_| "token text is not UTF-8")?;
        let parent_end = stack.last().map_or(tokens.len(), |open| open.end);
        let tree = match token.kind {
            KIND_GROUP => {
                let end = token.end as usize;
                if end <= index || end > parent_end {
                    return Err(format!("group end {end} out of place at token {index}"));
                }
                let delim = match token.delim {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    other => return Err(format!("bad delimiter {other}")),
                };
                stack.push(Open {
                    delim,
                    span,
                    end,
                    trees: Vec::new(),
                });
                None
            }
            KIND_IDENT => Some(TokenTree::Ident(make_ident(text, token.raw != 0, span)?)),
            KIND_PUNCT => {
                let mut chars = text.chars();
                let (Some(ch), None) = (chars.next(), chars.next()) else {
                    return Err(format!("bad punctuation `{text}`"));
                };
                if !"=<>!~+-*/%^&|@.,;:#$?'".contains(ch) {
                    return Err(format!("bad punctuation `{text}`"));
                }
                let spacing = if token.spacing == 1 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span);
                Some(TokenTree::Punct(punct))
            }
            KIND_LITERAL => {
                let mut literal = text
                    .parse::<Literal>()
                    .map_err(|_| format!("bad literal `{text}`"))?;
                literal.set_span(span);
                Some(TokenTree::Literal(literal))
            }
            other => return Err(format!("bad token kind {other}")),
        };
        if let (Some(tree), Some(open)) = (tree, stack.last_mut()) {
            open.trees.push(tree);
        }
        while stack.len() > 1 && stack.last().is_some_and(|open| open.end == index + 1) {
            let Some(open) = stack.pop() else { break };
            let mut group = Group::new(open.delim, open.trees.into_iter().collect());
            group.set_span(open.span);
            if let Some(parent) = stack.last_mut() {
                parent.trees.push(TokenTree::Group(group));
            }
        }
    }
    match stack.pop() {
        Some(top) if stack.is_empty() => Ok(top.trees.into_iter().collect()),
        _ => Err("unclosed group".to_owned()),
    }
}

/// `Ident::new` panics on text that is not an identifier, so check first.
fn make_ident(name: &str, raw: bool, span: Span) -> Result<Ident, String> {
    let bad = || format!("bad identifier `{}{name}`", if raw { "r#" } else { "" });
    if raw && matches!(name, "_" | "crate" | "self" | "super" | "Self") {
        return Err(bad());
    }
    let mut chars = name.chars();
    let first = chars.next().ok_or_else(bad)?;
    if name.is_ascii() {
        let valid = (first.is_ascii_alphabetic() || first == '_')
            && chars.all(|c| c.is_ascii_alphanumeric() || c == '_');
        if !valid {
            return Err(bad());
        }
        return Ok(if raw {
            Ident::new_raw(name, span)
        } else {
            Ident::new(name, span)
        });
    }
    // Non-ASCII: let the host's lexer judge, and keep what it made.
    let source = if raw {
        format!("r#{name}")
    } else {
        name.to_owned()
    };
    let mut trees = source
        .parse::<TokenStream>()
        .map_err(|_| bad())?
        .into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == source => {
            ident.set_span(span);
            Ok(ident)
        }
        _ => Err(bad()),
    }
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
