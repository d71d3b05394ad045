#[derive(TypedPath)]
#[typed_path("/")] struct P where u8: Copy {}
