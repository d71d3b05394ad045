#[derive(TypedPath)]
#[typed_path("/:_")] struct P(u8);
