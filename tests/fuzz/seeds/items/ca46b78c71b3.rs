#[derive(TypedPath)]
#[typed_path("/")] struct S;
