#[derive(TypedPath)]
#[typed_path("/:r#self")] struct P { s: u8 }
