#[derive(TypedPath)]
#[typed_path("/items/:id/*r#ref")]
#[deprecated]
pub struct Wildcard(#[deprecated] u32, String);
