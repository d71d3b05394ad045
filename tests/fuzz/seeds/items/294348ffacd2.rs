#[derive(TypedPath)] #[typed_path("/", rejection(my::Rejection))] struct Root;
