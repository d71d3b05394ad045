#[derive(TypedPath)] #[typed_path("/u/:id", rejection(R))] struct P(u32);
