// A capture written with `r#` would name the route parameter `r#type`, which
// the field `r#type` (deserialised from `type`) never matches: one error at
// the path literal, for every shape and also when a macro writes the item.
use serde::Deserialize;
use zelk_macros::TypedPath;

#[derive(TypedPath, Deserialize)]
#[typed_path("/items/:r#type")]
struct ByKind {
    r#type: String,
}

#[derive(TypedPath, Deserialize)]
#[typed_path("/items/:id/*r#ref")]
struct Wildcard(u32, String);

macro_rules! typed_path_at {
    ($p:literal) => {
        #[derive(TypedPath, Deserialize)]
        #[typed_path($p)]
        struct MacroMade {
            r#match: String,
        }
    };
}

typed_path_at!("/m/:r#match");

fn main() {}
