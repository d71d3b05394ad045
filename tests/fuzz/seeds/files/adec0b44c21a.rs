// A small application using the zelk derives. Expand it with
//   scripts/run-example.sh            (or: zelk-expand examples/app.rs)
use zelk::extract::{FromRef, FromRequest, FromRequestParts, Json, Path, State};
use zelk_extra::routing::TypedPath;

/// The whole application state; handlers take the parts they need.
#[derive(Clone, FromRef)]
pub struct AppState {
    pool: DatabasePool,
    name: &'static str,
    #[from_ref(skip)]
    secrets: Secrets,
}

/// A handler argument extracted field by field.
#[derive(FromRequestParts)]
pub struct Context {
    pool: State<DatabasePool>,
    user: CurrentUser,
}

/// The request body, through another extractor.
#[derive(FromRequest)]
#[from_request(via(Json))]
pub struct NewUser {
    name: String,
    email: String,
}

pub mod routes {
    use super::*;

    #[derive(TypedPath, serde::Deserialize)]
    #[typed_path("/users/:id/files/*path")]
    pub struct UserFile {
        pub id: u32,
        pub path: String,
    }

    #[derive(TypedPath)]
    #[typed_path("/health")]
    pub struct Health;
}
