#[derive(TypedPath)]
#[typed_path("/:id")]
pub struct Misplaced { #[typed_path("/other")] pub id: u32, #[deprecated] pub slug: String }
