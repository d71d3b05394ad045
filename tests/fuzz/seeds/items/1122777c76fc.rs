#[derive(TypedPath)]
#[typed_path("/a{b}/:id")] struct P { id: u8 }
