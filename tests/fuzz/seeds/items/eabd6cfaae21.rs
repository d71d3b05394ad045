#[derive(TypedPath)]
#[typed_path("users")] struct P(u8, u8);
