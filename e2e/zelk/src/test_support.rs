//! A one-route router and helpers that run extractors to completion, for
//! tests of generated code.
//!
//! ```
//! use zelk::extract::Path;
//! use zelk::test_support::{extract, get, route};
//!
//! let mut req = get("/users/7/files/a%20b/c");
//! assert!(route("/users/:id/files/*rest", &mut req));
//! let Path((id, rest)) = extract::<Path<(u32, String)>, _, _>(req, &()).unwrap();
//! assert_eq!((id, rest.as_str()), (7, "a b/c"));
//! ```

use http::request::Parts;
use http::{header, Method, Request};
use percent_encoding::percent_decode_str;

pub use futures_executor::block_on;

use crate::body::Body;
use crate::extract::path::PathParams;
use crate::extract::{FromRequest, FromRequestParts};

/// Matches `path` against a route template: `:name` takes one segment,
/// `*name` (last) the rest of the path; other segments must be equal.
/// Returns the captures, percent-decoded, in template order, or `None` when
/// the path does not match or a capture is not UTF-8 once decoded.
pub fn match_path(template: &str, path: &str) -> Option<Vec<(String, String)>> {
    let mut params = Vec::new();
    let mut rest = path.strip_prefix('/')?;
    let template = template.strip_prefix('/')?;
    let mut pieces = template.split('/').peekable();
    while let Some(piece) = pieces.next() {
        if let Some(name) = piece.strip_prefix('*') {
            if pieces.peek().is_some() {
                return None;
            }
            params.push((name.to_owned(), decode(rest)?));
            return Some(params);
        }
        let (segment, tail) = match rest.split_once('/') {
            Some((segment, tail)) => (segment, Some(tail)),
            None => (rest, None),
        };
        if let Some(name) = piece.strip_prefix(':') {
            if segment.is_empty() {
                return None;
            }
            params.push((name.to_owned(), decode(segment)?));
        } else if piece != segment {
            return None;
        }
        match (tail, pieces.peek()) {
            (Some(tail), Some(_)) => rest = tail,
            (None, None) => return Some(params),
            _ => return None,
        }
    }
    None
}

fn decode(text: &str) -> Option<String> {
    percent_decode_str(text)
        .decode_utf8()
        .ok()
        .map(|s| s.into_owned())
}

/// Routes `req` through one route: on a match, stores the captures where
/// `Path` finds them and returns true; otherwise leaves `req` alone.
pub fn route(template: &str, req: &mut Request<Body>) -> bool {
    match match_path(template, req.uri().path()) {
        Some(params) => {
            req.extensions_mut().insert(PathParams(params));
            true
        }
        None => false,
    }
}

/// A request with `method` and `uri` and an empty body.
pub fn request(method: Method, uri: &str) -> Request<Body> {
    Request::builder()
        .method(method)
        .uri(uri)
        .body(Body::empty())
        .expect("valid request")
}

/// `GET uri`.
pub fn get(uri: &str) -> Request<Body> {
    request(Method::GET, uri)
}

/// `POST uri` with `body` as JSON (and the content type `Json` insists on).
pub fn post_json(uri: &str, body: &str) -> Request<Body> {
    Request::builder()
        .method(Method::POST)
        .uri(uri)
        .header(header::CONTENT_TYPE, "application/json")
        .body(Body::from(body))
        .expect("valid request")
}

/// Runs a `FromRequest` extractor (either kind: `M` is inferred) on `req`.
pub fn extract<T, S, M>(req: Request<Body>, state: &S) -> Result<T, T::Rejection>
where
    T: FromRequest<S, M>,
{
    block_on(T::from_request(req, state))
}

/// Runs a `FromRequestParts` extractor on `parts`, which it may change.
pub fn extract_parts<T, S>(parts: &mut Parts, state: &S) -> Result<T, T::Rejection>
where
    T: FromRequestParts<S>,
{
    block_on(T::from_request_parts(parts, state))
}

#[cfg(test)]
mod tests {
    use super::*;

    type Params = Option<Vec<(String, String)>>;

    #[test]
    fn match_path_table() {
        let p = |pairs: &[(&str, &str)]| {
            Some(
                pairs
                    .iter()
                    .map(|(k, v)| (k.to_string(), v.to_string()))
                    .collect::<Vec<_>>(),
            )
        };
        let cases: &[(&str, &str, Params)] = &[
            ("/", "/", p(&[])),
            ("/health", "/health", p(&[])),
            ("/health", "/health/", None),
            ("/health", "/healthz", None),
            ("/users/:id", "/users/7", p(&[("id", "7")])),
            ("/users/:id", "/users/", None),
            ("/users/:id", "/users", None),
            ("/users/:id", "/users/7/x", None),
            ("/users/:id", "/users/a%20b", p(&[("id", "a b")])),
            ("/users/:id", "/users/a%2Fb", p(&[("id", "a/b")])),
            ("/users/:id", "/users/%FF", None),
            ("/a/:x/b/:y", "/a/1/b/2", p(&[("x", "1"), ("y", "2")])),
            ("/a/:x/b/:y", "/a/1/c/2", None),
            ("/files/*rest", "/files/a/b%21", p(&[("rest", "a/b!")])),
            ("/files/*rest", "/files/", p(&[("rest", "")])),
            ("/:a", "relative", None),
        ];
        for (template, path, expected) in cases {
            assert_eq!(
                &match_path(template, path),
                expected,
                "{template} against {path}"
            );
        }
    }
}
