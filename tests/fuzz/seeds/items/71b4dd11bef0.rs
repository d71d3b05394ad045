#[derive(TypedPath)]
#[typed_path("/users/:")] struct P {}
