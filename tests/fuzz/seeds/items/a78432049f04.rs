#[derive(TypedPath)]
#[typed_path("", foo)] #[typed_path(bar)] struct P;
