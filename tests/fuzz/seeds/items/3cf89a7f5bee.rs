#[derive(TypedPath)]
#[typed_path(HOLE)] struct S;
