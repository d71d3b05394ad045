#[derive(TypedPath)]
#[typed_path("/:a")] struct S { a: Vec<HOLE> }
