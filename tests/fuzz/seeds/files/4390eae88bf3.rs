use serde::Deserialize;
use zelk_macros::TypedPath;

#[derive(TypedPath, Deserialize)]
#[typed_path("/users/:id")]
struct FieldNotInTemplate {
    id: u32,
    name: String,
}

#[derive(TypedPath, Deserialize)]
#[typed_path("/users/:user_id")]
struct CaptureWithoutField {
    id: u32,
}

fn main() {}
