#[derive(TypedPath)]
#[typed_path("/a", foo)] struct P {}
