#[derive(TypedPath)]
#[typed_path("/:type")] struct P(u8);
