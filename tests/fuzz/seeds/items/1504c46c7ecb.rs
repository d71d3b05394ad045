#[derive(TypedPath)] #[typed_path("/u/:id", rejection(R))] struct P { id: u32 }
