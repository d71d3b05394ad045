#[derive(TypedPath)] #[typed_path("/health", rejection(R))] struct H;
