#[derive(TypedPath)]
#[typed_path("/:1x")] struct P(u8, u8);
