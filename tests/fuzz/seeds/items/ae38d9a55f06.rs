#[derive(TypedPath)]
#[typed_path("/users/:user-id")] struct P(u8);
