use std::convert::Infallible;

use async_trait::async_trait;
use http::request::Parts;

use super::{FromRef, FromRequestParts};

/// The application state, or the part of it that `T: FromRef<OuterState>` takes.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct State<T>(pub T);

#[async_trait]
impl<OuterState, T> FromRequestParts<OuterState> for State<T>
where
    T: FromRef<OuterState>,
    OuterState: Send + Sync,
{
    type Rejection = Infallible;

    async fn from_request_parts(
        _parts: &mut Parts,
        state: &OuterState,
    ) -> Result<Self, Infallible> {
        Ok(State(T::from_ref(state)))
    }
}

impl<T> std::ops::Deref for State<T> {
    type Target = T;

    fn deref(&self) -> &T {
        &self.0
    }
}
