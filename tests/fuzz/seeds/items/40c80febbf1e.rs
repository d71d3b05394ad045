#[derive(TypedPath)]
#[typed_path("/a")] #[typed_path("/b")] struct P {}
