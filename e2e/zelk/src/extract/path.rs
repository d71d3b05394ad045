//! `Path<T>`: the captures of the matched route, deserialised into `T`.

use async_trait::async_trait;
use http::request::Parts;
use serde::de::DeserializeOwned;

use super::rejection::PathRejection;
use super::FromRequestParts;

mod de;

/// The captures of the matched route, percent-decoded, in template order.
/// The router stores them in the request's extensions.
#[derive(Debug, Default, Clone, PartialEq, Eq)]
pub struct PathParams(pub Vec<(String, String)>);

/// Path parameters deserialised into `T`: a struct with named fields (by
/// name), a tuple or tuple struct (by position), or one value when the route
/// has exactly one capture. Numbers, booleans and chars are parsed from text.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct Path<T>(pub T);

impl<T: DeserializeOwned + Send> Path<T> {
    /// Also reachable as `Path::from_request_parts` without the trait in
    /// scope, which is how generated code calls it.
    pub async fn from_request_parts<S: Sync>(
        parts: &mut Parts,
        _state: &S,
    ) -> Result<Self, PathRejection> {
        Self::from_parts(parts)
    }

    fn from_parts(parts: &Parts) -> Result<Self, PathRejection> {
        let params = parts
            .extensions
            .get::<PathParams>()
            .ok_or(PathRejection::MissingPathParams)?;
        T::deserialize(de::PathDeserializer::new(&params.0))
            .map(Path)
            .map_err(|err| PathRejection::FailedToDeserialize(err.to_string()))
    }
}

#[async_trait]
impl<T, S> FromRequestParts<S> for Path<T>
where
    T: DeserializeOwned + Send,
    S: Send + Sync,
{
    type Rejection = PathRejection;

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, Self::Rejection> {
        Self::from_parts(parts)
    }
}

impl<T> std::ops::Deref for Path<T> {
    type Target = T;

    fn deref(&self) -> &T {
        &self.0
    }
}
