#[derive(TypedPath)] #[typed_path("/", rejection(R))] struct P();
