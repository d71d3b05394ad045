#[derive(TypedPath)]
#[typed_path("/a\x2fb/:id")] struct P { id: u8 }
