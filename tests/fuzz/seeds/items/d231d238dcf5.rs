#[derive(TypedPath)]
#[typed_path("/a:b/c*")] struct P {}
