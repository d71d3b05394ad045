use serde::Deserialize;
use zelk::response::{IntoResponse, Response};
use zelk_macros::TypedPath;

struct NotFromPathRejection;

impl IntoResponse for NotFromPathRejection {
    fn into_response(self) -> Response {
        zelk::http::StatusCode::BAD_REQUEST.into_response()
    }
}

#[derive(TypedPath, Deserialize)]
#[typed_path("/users/:id", rejection(NotFromPathRejection))]
struct NamedNeedsFrom {
    id: u32,
}

#[derive(TypedPath)]
#[typed_path("/health", rejection(NotFromPathRejection))]
struct UnitNeedsDefault;

fn main() {}
