use async_trait::async_trait;
use http::{header, Request, StatusCode};
use serde::de::DeserializeOwned;
use serde::Serialize;

use super::rejection::JsonRejection;
use super::FromRequest;
use crate::body::Body;
use crate::response::{IntoResponse, Response};

/// A body deserialised from JSON; as a response, a value serialised to JSON.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct Json<T>(pub T);

#[async_trait]
impl<T, S> FromRequest<S> for Json<T>
where
    T: DeserializeOwned,
    S: Send + Sync,
{
    type Rejection = JsonRejection;

    async fn from_request(req: Request<Body>, _state: &S) -> Result<Self, Self::Rejection> {
        let is_json = req
            .headers()
            .get(header::CONTENT_TYPE)
            .and_then(|value| value.to_str().ok())
            .is_some_and(|value| value.starts_with("application/json"));
        if !is_json {
            return Err(JsonRejection::MissingJsonContentType);
        }
        serde_json::from_slice(req.body().as_bytes())
            .map(Json)
            .map_err(|err| JsonRejection::InvalidJson(err.to_string()))
    }
}

impl<T: Serialize> IntoResponse for Json<T> {
    fn into_response(self) -> Response {
        match serde_json::to_vec(&self.0) {
            Ok(bytes) => {
                let mut res = Response::new(Body::from(bytes));
                res.headers_mut().insert(
                    header::CONTENT_TYPE,
                    header::HeaderValue::from_static("application/json"),
                );
                res
            }
            Err(err) => (StatusCode::INTERNAL_SERVER_ERROR, err.to_string()).into_response(),
        }
    }
}
