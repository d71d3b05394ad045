#[derive(TypedPath)] #[typed_path("/", rejection(A), rejection(B))] struct P4;
