#[derive(TypedPath)]
#[typed_path("/:self")] struct P { s: u8 }
