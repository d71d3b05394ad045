#[derive(TypedPath)]
#[typed_path()] struct P(u8);
