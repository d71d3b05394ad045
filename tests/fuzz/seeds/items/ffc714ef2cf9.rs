#[derive(TypedPath)] #[typed_path("/u/:id")] struct P { id: u32 }
