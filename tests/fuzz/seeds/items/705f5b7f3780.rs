#[derive(TypedPath)]
#[typed_path(1)] struct P {}
