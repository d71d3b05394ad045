use async_trait::async_trait;
use http::request::Parts;

use super::rejection::MissingExtension;
use super::FromRequestParts;

/// A value stored in the request's extensions, cloned out of them.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct Extension<T>(pub T);

#[async_trait]
impl<T, S> FromRequestParts<S> for Extension<T>
where
    T: Clone + Send + Sync + 'static,
    S: Send + Sync,
{
    type Rejection = MissingExtension;

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, Self::Rejection> {
        parts
            .extensions
            .get::<T>()
            .cloned()
            .map(Extension)
            .ok_or_else(|| MissingExtension {
                type_name: std::any::type_name::<T>(),
            })
    }
}
