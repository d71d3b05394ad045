#[derive(TypedPath)]
#[typed_path("/:r#type")] struct P { r#type: u8 }
