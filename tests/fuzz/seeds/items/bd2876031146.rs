#[derive(TypedPath)]
#[typed_path("/:a/*b")] struct P();
