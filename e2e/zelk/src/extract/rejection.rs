//! Why the built-in extractors reject a request.

use std::fmt;

use http::StatusCode;

use crate::response::{IntoResponse, Response};

/// `Extension<T>` found no `T` in the request's extensions.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct MissingExtension {
    pub type_name: &'static str,
}

impl fmt::Display for MissingExtension {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "missing request extension of type `{}`", self.type_name)
    }
}

impl IntoResponse for MissingExtension {
    fn into_response(self) -> Response {
        (StatusCode::INTERNAL_SERVER_ERROR, self.to_string()).into_response()
    }
}

/// `Json<T>` could not read the body.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum JsonRejection {
    /// The request has no `content-type: application/json` header.
    MissingJsonContentType,
    /// The body is not valid JSON for the type; holds serde_json's message.
    InvalidJson(String),
}

impl fmt::Display for JsonRejection {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Self::MissingJsonContentType => {
                f.write_str("expected `content-type: application/json`")
            }
            Self::InvalidJson(message) => write!(f, "invalid JSON body: {message}"),
        }
    }
}

impl IntoResponse for JsonRejection {
    fn into_response(self) -> Response {
        let status = match self {
            Self::MissingJsonContentType => StatusCode::UNSUPPORTED_MEDIA_TYPE,
            Self::InvalidJson(_) => StatusCode::BAD_REQUEST,
        };
        (status, self.to_string()).into_response()
    }
}

/// `Path<T>` could not produce its value.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum PathRejection {
    /// No route stored path parameters in the request: a wiring mistake.
    MissingPathParams,
    /// The parameters do not deserialise into the type; holds the reason.
    FailedToDeserialize(String),
}

impl fmt::Display for PathRejection {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Self::MissingPathParams => {
                f.write_str("no path parameters found for the matched route")
            }
            Self::FailedToDeserialize(message) => write!(f, "invalid URL: {message}"),
        }
    }
}

impl std::error::Error for PathRejection {}

impl IntoResponse for PathRejection {
    fn into_response(self) -> Response {
        let status = match self {
            Self::MissingPathParams => StatusCode::INTERNAL_SERVER_ERROR,
            Self::FailedToDeserialize(_) => StatusCode::BAD_REQUEST,
        };
        (status, self.to_string()).into_response()
    }
}
