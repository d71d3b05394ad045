//! Extractors: values built from an incoming request for a handler.

use async_trait::async_trait;
use http::request::Parts;
use http::Request;

use crate::body::Body;
use crate::response::IntoResponse;

mod extension;
mod json;
pub mod path;
pub mod rejection;
mod state;

pub use extension::Extension;
pub use json::Json;
pub use path::Path;
pub use state::State;

/// Markers that keep the blanket `FromRequest` implementation for
/// `FromRequestParts` extractors apart from direct `FromRequest` ones.
pub mod private {
    #[derive(Debug, Clone, Copy)]
    pub enum ViaParts {}

    #[derive(Debug, Clone, Copy)]
    pub enum ViaRequest {}
}

/// An extractor that needs only the request head.
#[async_trait]
pub trait FromRequestParts<S>: Sized {
    /// What a failed extraction returns; it becomes the response.
    type Rejection: IntoResponse;

    async fn from_request_parts(parts: &mut Parts, state: &S) -> Result<Self, Self::Rejection>;
}

/// An extractor that consumes the whole request, body included.
///
/// `M` only tells the two kinds of implementation apart: every
/// `FromRequestParts` extractor is also a `FromRequest<S, ViaParts>` one.
#[async_trait]
pub trait FromRequest<S, M = private::ViaRequest>: Sized {
    /// What a failed extraction returns; it becomes the response.
    type Rejection: IntoResponse;

    async fn from_request(req: Request<Body>, state: &S) -> Result<Self, Self::Rejection>;
}

#[async_trait]
impl<S, T> FromRequest<S, private::ViaParts> for T
where
    S: Send + Sync,
    T: FromRequestParts<S>,
{
    type Rejection = <T as FromRequestParts<S>>::Rejection;

    async fn from_request(req: Request<Body>, state: &S) -> Result<Self, Self::Rejection> {
        let (mut parts, _body) = req.into_parts();
        T::from_request_parts(&mut parts, state).await
    }
}

/// Takes a part out of a larger state: what `State<T>` uses to get its `T`.
pub trait FromRef<T> {
    fn from_ref(input: &T) -> Self;
}

impl<T: Clone> FromRef<T> for T {
    fn from_ref(input: &T) -> Self {
        input.clone()
    }
}
