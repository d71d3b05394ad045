#[derive(TypedPath)]
#[typed_path("/", rejection(@))] struct S;
