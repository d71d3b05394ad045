#[derive(TypedPath)]
#[typed_path("/}/:id")] struct P(u8);
