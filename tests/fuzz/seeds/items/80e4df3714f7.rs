#[derive(TypedPath)]
#[typed_path("/:a/x/:b")] struct P(u8, u8);
