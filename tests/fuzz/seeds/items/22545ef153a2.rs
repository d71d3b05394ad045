#[derive(TypedPath)] #[typed_path("/", rejection(A B))] struct P3;
