#[derive(TypedPath)] #[typed_path("/health")] struct H;
